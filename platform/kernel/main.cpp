// main() of every program built with add_win16_program: the session's life.
#include "kernel/session.h"

int main(int argc, char** argv) {
    return win16::kernel::run_program_process(argc, argv);
}
