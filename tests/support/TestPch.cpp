// Compiles nothing of its own: the target carrying the tests' precompiled header needs a source.
