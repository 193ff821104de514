// Prints the words that the program's recogniser finds in an image file, one per line:
// text, conf, left, top, width, height, tab-separated. Desktop tests run it with
// different engine thread limits and compare.
#include <cstdio>
#include <exception>

#include "scan/recogniser.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ocr_rows IMAGE\n");
        return 2;
    }
    try {
        scan::Image image{pixRead(argv[1])};
        if (!image) {
            std::fprintf(stderr, "ocr_rows: cannot read %s\n", argv[1]);
            return 1;
        }
        scan::Recogniser recogniser;
        for (const scan::WordRow& row : recogniser.recognise_words(std::move(image))) {
            std::printf("%s\t%.6f\t%d\t%d\t%d\t%d\n", row.text.c_str(), row.conf, row.left, row.top,
                        row.width, row.height);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ocr_rows: %s\n", error.what());
        return 1;
    }
    return 0;
}
