// A program that does nothing; the tests read the resources it is built with.
int main()
{
    return 0;
}
