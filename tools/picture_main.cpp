// vanu-picture: writes the engine's picture, mask, animation and pack files.
#include "picture_tools.h"

int main(int argc, char** argv) { return PictureToolMain(argc, argv); }
