#include "testutil.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics.h"
#include "platform/mouse.h"
#include "platform/pngshot.h"

namespace fs = std::filesystem;

tempdir::tempdir() {
    std::string pattern = (fs::temp_directory_path() / "pixomat-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    path = buf.data();
}

tempdir::~tempdir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path, ec);
}

std::string pixomatbinary() {
    const char *p = std::getenv("PIXOMAT_BINARY");
    return p ? p : PIXOMAT_BINARY_DEFAULT;
}

std::string examplesdir() {
    const char *p = std::getenv("PIXOMAT_EXAMPLES");
    return p ? p : PIXOMAT_EXAMPLES_DEFAULT;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

runresult runpixomat(const std::string &dir, const std::vector<std::string> &args,
                     const char *script) {
    std::string scriptpath = dir + "/script.txt";
    if (script) std::ofstream(scriptpath, std::ios::binary) << script;
    return runpixomatwith(dir, args, script ? scriptpath.c_str() : nullptr);
}

runresult runpixomatwith(const std::string &dir, const std::vector<std::string> &args,
                         const char *scriptpath) {
    std::string outpath = dir + "/.stdout", errpath = dir + "/.stderr";
    std::string binary = pixomatbinary();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen(outpath.c_str(), "wb", stdout);
        std::freopen(errpath.c_str(), "wb", stderr);
        if (scriptpath)
            setenv("PIXOMAT_SCRIPT", scriptpath, 1);
        else
            unsetenv("PIXOMAT_SCRIPT");
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    runresult r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outpath);
    r.err = slurp(errpath);
    std::remove(outpath.c_str());
    std::remove(errpath.c_str());
    return r;
}

std::vector<uint8_t> readbytes(const std::string &path) {
    std::string s = slurp(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void writebytes(const std::string &path, const std::vector<uint8_t> &data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()),
               static_cast<std::streamsize>(data.size()));
}

bool fileexists(const std::string &path) {
    return fs::exists(path);
}

namespace {

// Decodes an opened PNG; the caller closes the file (libpng's error path jumps back here).
picture decodepicture(FILE *f) {
    picture p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return picture{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Palette indices and grey levels both come out as one byte per pixel, unexpanded.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_read_update_info(png, info);
    p.width = static_cast<int>(png_get_image_width(png, info));
    p.height = static_cast<int>(png_get_image_height(png, info));
    std::vector<uint8_t> row(png_get_rowbytes(png, info));
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        std::memcpy(&p.pixels[static_cast<size_t>(y) * p.width], row.data(),
                    static_cast<size_t>(p.width));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return p;
}

}  // namespace

picture readpicture(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return picture{};
    picture p = decodepicture(f);
    std::fclose(f);
    return p;
}

void writepicture(const std::string &path, const picture &p) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256] = {};
    for (int i = 0; i < 16; ++i) {
        colours[i] = {static_cast<png_byte>(egapalette[i] >> 16),
                      static_cast<png_byte>(egapalette[i] >> 8),
                      static_cast<png_byte>(egapalette[i])};
    }
    colours[255] = {255, 0, 255};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, &p.pixels[static_cast<size_t>(y) * p.width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void startheadless() {
    static tempdir dir;
    static std::string script = dir.file("empty.txt");
    std::ofstream(script) << "";
    setenv("PIXOMAT_SCRIPT", script.c_str(), 1);
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    graphresult();
    mousereset();
}

void stopheadless() {
    closegraph();
}
