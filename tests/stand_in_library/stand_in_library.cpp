// A shared library that has none of the functions the programs take from
// the libraries they open when they first need them: copied under such a
// library's name onto LD_LIBRARY_PATH, it is found in the library's place,
// as an unusable or a different version of it would be. So it holds
// nothing at all.
