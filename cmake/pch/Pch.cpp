// Compiles nothing of its own: the target carrying a layer's precompiled header needs a source.
