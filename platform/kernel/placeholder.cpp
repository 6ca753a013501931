namespace win16 { int kernel_placeholder() { return 0; } }
