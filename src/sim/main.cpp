#include <iostream>

#include "sim/Script.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return sim::Main(argc, argv, std::cin, std::cout, std::cerr, sim::PlumwickGame());
}
