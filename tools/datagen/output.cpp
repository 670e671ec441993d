/*
 * Puts generated files under output_root, which must be set before the first call; compressed data
 * and picture maps are encoded in memory and then go through write_output.
 */
#include "output.h"

#include "files/gzip.h"
#include "picture.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

std::string output_root;

void write_output(const std::string &name, const std::string &bytes)
{
    std::string path = output_root + "/" + name;
    // Starting at 1 skips a leading slash. The result of mkdir is ignored because the folder often
    // exists already; a real failure shows when the file is opened.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    FILE *f = fopen(path.c_str(), "wb");
    // Buffered bytes may fail only at closing, so fclose is checked too.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "datagen: can't write '%s'\n", path.c_str());
        exit(1);
    }
}

void write_output_gz(const std::string &name, const std::string &bytes)
{
    write_output(name + ".gz", gzip_compress(bytes));
}

void write_maps(const std::string &stem, const std::vector<float> &relief, int width, int height, float strength,
                const Picture &specular)
{
    write_output(stem + "_norm.png", png_bytes(normal_map(relief, width, height, strength), false));
    write_output(stem + "_spec.png", png_bytes(specular, true));
}
