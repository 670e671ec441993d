// Writing generated files: plain bytes, gzip-compressed bytes, and folders.
#pragma once

#include <string>
#include <vector>

// The folder all generated files go into.
extern std::string output_root;

// Writes a file under the output root, creating its folders; exits with a
// message when it cannot.
void write_output(const std::string &name, const std::string &bytes);

// Writes a picture's "_norm" map (from a relief of its width x height
// samples, slopes scaled by `strength`) and "_spec" map beside it, as
// `stem` + "_norm.png" and `stem` + "_spec.png".
struct Picture;
void write_maps(const std::string &stem, const std::vector<float> &relief, int width, int height, float strength,
                const Picture &specular);

// Writes `name` + ".gz" holding the bytes gzip-compressed (no time stamp, so
// the bytes are the same on every run).
void write_output_gz(const std::string &name, const std::string &bytes);
