/*
 * Hands sim::Main the standard streams, the game's binding and whether standard error is a
 * terminal.
 */
#include <unistd.h>

#include <iostream>

#include "game/Binding.h"
#include "sim/Script.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return sim::Main(argc, argv, std::cin, std::cout, std::cerr, PlumwickUnit1::Binding(),
                     isatty(STDERR_FILENO) == 1);
}
