/* The baseline of process start: a program that links nothing of its own. */
int main(void) {
    return 0;
}
