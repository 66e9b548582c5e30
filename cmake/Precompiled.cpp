// Nothing of its own: the target that makes the header checks' precompiled header needs
// a source to compile (cmake/StelvaneLibrary.cmake).
