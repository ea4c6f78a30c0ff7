/* The smallest program the toolchain links: the fixture images of the
   Linux build, which never run them. */
int main(void) { return 0; }
