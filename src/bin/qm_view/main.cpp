// qm_view: the Vornakel program.
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        fmt::print(stderr, "unknown argument {}\n", a);
        return 2;
    }
    fmt::print(stderr, "qm_view: no retail installation support is built yet\n");
    return 2;
}
