#pragma once

//==============================================================================
/** The files compiled into the program: the layout, the help page, the display font and the
    images, found by resource name (the file name with every "." written as "_").
*/
struct EmbeddedAssets
{
    /** Returns the bytes of the named asset and stores their count in sizeInBytes, or returns
        nullptr and stores 0 when the name is null or names no asset. The bytes are followed
        by a zero that the size does not count, so a text asset can be read as a C string.
        Safe on any thread: the table never changes.
    */
    static const char* findResource (const char* resourceName, int& sizeInBytes);

    /** The lookup key of a resource name: hash × 31 + byte over its signed bytes, modulo 2^32. */
    static constexpr unsigned int hashResourceName (const char* resourceName) noexcept
    {
        unsigned int hash = 0;

        for (auto* c = resourceName; *c != 0; ++c)
            hash = 31u * hash + (unsigned int) (signed char) *c;

        return hash;
    }
};
