// Fuzz target: zqconv's PNG import. The input is a PNG file; when its last
// byte is odd, its chunk CRCs are made right first. zqconv's own main is
// built into this program under the name zqconv_main (the import has no
// entry of its own) and run as "zqconv in.png out.zq". Its standard error
// stream is caught for the check by pointing stderr at a memory stream for
// the call: the fuzzer's and the sanitizers' reports, which do not write
// through that stream, still reach the real standard error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/png_import_check.h"

int zqconv_main(int argc, char **argv);

namespace fuzz_png_import {

int convert_in_process(const std::string &in, const std::string &out, std::string *err) {
    std::string a0 = "zqconv", a1 = in, a2 = out;
    char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    char *caught = nullptr;
    size_t caught_len = 0;
    FILE *stream = open_memstream(&caught, &caught_len);
    FUZZ_CHECK(stream != nullptr);
    FILE *real = stderr;
    stderr = stream;
    int status = zqconv_main(3, argv);
    stderr = real;
    std::fclose(stream);
    err->assign(caught, caught_len);
    std::free(caught);
    return status;
}

}  // namespace fuzz_png_import

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string png = png_import_input(data, size);
    png_import_check(fuzz_work_dir(), reinterpret_cast<const uint8_t *>(png.data()), png.size(),
                     fuzz_png_import::convert_in_process);
    return 0;
}
