/*
 * Connects RunStoreTool to the process's arguments, streams and exit status.
 */
#include "StoreTool.hxx"

#include <iostream>

int main(int argc, char** argv)
{
    // Drops argv[0], the program name.
    std::vector<std::string> args(argv + 1, argv + argc);
    return tessaril::RunStoreTool(args, std::cout, std::cerr);
}
