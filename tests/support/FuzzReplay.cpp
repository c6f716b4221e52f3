// Replays every input a fuzz target keeps in the tree through its LLVMFuzzerTestOneInput, so
// that an ordinary build (any compiler, no libFuzzer) checks every seed and every kept crash
// on each test run. Arguments are files or folders; a folder's files are read in name order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Optional, as libFuzzer has it.
extern "C" __attribute__ ((weak)) int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace
{
bool collect (const std::filesystem::path& path, std::vector<std::filesystem::path>& files)
{
    std::error_code error;

    if (std::filesystem::is_directory (path, error))
    {
        std::vector<std::filesystem::path> inside;

        for (const auto& entry : std::filesystem::directory_iterator (path, error))
            if (entry.is_regular_file())
                inside.push_back (entry.path());

        std::sort (inside.begin(), inside.end());
        files.insert (files.end(), inside.begin(), inside.end());
        return ! error;
    }

    if (std::filesystem::is_regular_file (path, error))
    {
        files.push_back (path);
        return true;
    }

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " FILE_OR_FOLDER..." << std::endl;
        return 2;
    }

    std::vector<std::filesystem::path> files;

    for (int i = 1; i < argc; ++i)
    {
        if (! collect (argv[i], files))
        {
            std::cerr << argv[i] << ": no such file or folder" << std::endl;
            return 2;
        }
    }

    // A seed folder that has lost its files would pass without testing anything.
    if (files.empty())
    {
        std::cerr << "no inputs to replay" << std::endl;
        return 2;
    }

    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize (&argc, &argv);

    for (const auto& file : files)
    {
        std::ifstream in (file, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        if (! in.eof() && in.fail())
        {
            std::cerr << file.string() << ": cannot be read" << std::endl;
            return 2;
        }

        // The name goes out first, so that a crash in the target says which input caused it.
        std::cout << "replaying " << file.string() << " (" << bytes.size() << " bytes)" << std::endl;
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
    }

    std::cout << files.size() << " input(s) replayed" << std::endl;
    return 0;
}
