// Boost.URL has no compiled library in the Windows build's prefix: its sources
// are compiled here, once, into the server library that parses query strings.
#include <boost/url/src.hpp>
