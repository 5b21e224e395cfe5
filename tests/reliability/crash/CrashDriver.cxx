// tessaril-crash-driver FOLDER OPERATION
//
// The program on a run's folder, carrying one operation out for the crash harness, which kills
// it at a random moment. Prints "ready" before the operation and "done" after it.
#include "CrashWorld.hxx"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace tessaril::crash;
    Operation operation{};
    if (argc != 3 || !FromName(argv[2], operation)) {
        std::cerr << "usage: tessaril-crash-driver FOLDER delete|import|load|save|trim\n";
        return 2;
    }
    return Drive(argv[1], operation);
}
