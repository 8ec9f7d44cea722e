// Half-width to full-width conversion of one character (the formatting
// command that writes full-width numbers and text).
#pragma once

// Results: 2 a double-byte character, copied unchanged into out; 1 a
// single-byte character of the table, out its full-width form; 0 any other
// byte (a lead byte cut by the end of the string too), out[0] = 0.
int HankakuToZenkaku(const char* src, char out[2]);
