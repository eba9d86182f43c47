#include "app/startup.h"

int main(int argc, char **argv) {
    return pixomatmain(argc, argv);
}
