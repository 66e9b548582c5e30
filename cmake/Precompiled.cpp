// Nothing of its own: the targets that make the unity trees' precompiled headers need a
// source to compile (cmake/StelvaneLibrary.cmake).
