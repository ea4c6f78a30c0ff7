/* Stands in for the plain installer in the qvbuild tests: a Windows program
   that qvbuild writes its packs into and verify reads them back from. */
int main(void) { return 0; }
