/*
 * Hands the command line to the application and returns its result as the exit code.
 */
#include "app/App.hpp"

int main(int argc, char** argv) {
    return ll::App::main(argc, argv);
}
