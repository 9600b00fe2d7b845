// The platform layer: stand-ins for the operating-system services the
// framework expects. Each module lives in its own file pair.
