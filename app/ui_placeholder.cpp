// Keeps the UI library non-empty until the first screen lands.
int tamsoUiLibraryAnchor()
{
    return 0;
}
