#include "cli/usage.h"

#include <cstdio>

#include "platform/platform.h"

namespace {

// The name of the source file that holds main(), shown on the build line.
constexpr const char* kMainSource = "segmatch.cpp";

constexpr const char* kFirstPage[] = {
    "\nUSEAGE:   ",
    "segmatch  -[options]\n\n",
    "-[Oo]           outputfilename: Write output to filename.\n",
    "                -O includes date/time & command line in output file.\n",
    "-f filename:    to perform MD5 and SHA on. (paths/wildcards allowed).\n",
    "-m filetype.*:  to merge hash values and treat files as one. Use this to merge\n",
    "                hashes of dd image files. There should be a sequence to the \n",
    "                file extensions. This is usally used with -v option also\n",
    "-v hashlog.log: the SECTGRAB hashlog file to match. (requires -m merge option)\n",
    "                this option validates the image files\n",
    "                ie: segmatch -m files.*  -v hashlog.log\n",
    "  For the verify to work, the hashlog file must be of a specific format\n",
    "  It must be pipe delimeted, with the hash value the last item on the line and\n",
    "  The hashes must be in identicle sequence as the .00x image files\n",
    "  any value  |  any value  |  hash \n",
    "\n\n\t\thit return to continue",
};

constexpr const char* kSecondPage[] = {
    "\n\n\n",
    "-r recover.bat: if errors are encounted with the -v option\n",
    "                create an sectgrab batch file to capture bad sections\n",
    "-t amount:      of characters to perform MD5 and SHA on.\n",
    "-s amount:      symbolic number of sectors to perform MD5 and SHA on.\n",
    "-c value:       decimal value of buffer to do operations on, 'A'=65.\n",
    "-C:             calculate 32 bit CRC of items.\n",
    "-256:           do SHA2 256 bit hash.\n",
    "-384:           do SHA2 384 bit hash.\n",
    "-512:           do SHA2 512 bit hash.\n",
    "\nWill compare linux dcfldd hashlog outputs with windows image files\n",
};

constexpr const char* kCreditLine = "\nThe segmatch developers, telephone: none, web: see README.md\n";

constexpr const char* kSha2Notice[] = {
    "SHA2 code was modified from code written by\n",
    "AUTHOR:\tThe segmatch developers (no e-mail address)\n",
    "Copyright (c) 2026, The segmatch developers. All rights reserved.\n",
    "Redistribution and use in source and binary forms, with or without modification,\n",
    "are permitted provided that the following conditions are met:\n",
    "1. Redistributions of source code must retain the above copyright notice,\n",
    "   this list of conditions and the following disclaimer.\n",
    "2. Redistributions in binary form must reproduce the above copyright notice,\n",
    "   this list of conditions and the following disclaimer in the documentation\n",
    "   and/or other materials provided with the distribution.\n",
    "3. Neither the name of the copyright holder nor the names of its contributors\n",
    "   may be used to endorse or promote products derived from this software\n",
    "   without specific prior written permission.\n",
    "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS \"AS IS\" AND\n",
    "ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED\n",
    "WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE\n",
    "DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT HOLDER OR CONTRIBUTORS BE LIABLE FOR\n",
    "ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES\n",
    "(INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES;\n",
    "LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON\n",
    "ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT\n",
    "(INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS\n",
    "SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.",
};
static_assert(sizeof kSha2Notice / sizeof kSha2Notice[0] == 23);

template <std::size_t N>
void write_texts(const char* const (&texts)[N]) {
    for (const char* text : texts) std::fputs(text, stdout);
}

}  // namespace

int show_usage() {
    write_texts(kFirstPage);
    std::fflush(stdout);
    // Only a user at a console can press the key, and wants the screen
    // cleared for the second page; output to a file or a pipe gets both
    // pages at once, and a console's earlier text stays.
    if (platform::interactive_console()) {
        std::getchar();
        platform::clear_console();
    }
    write_texts(kSecondPage);
    std::printf("%s build date:  %s %s", kMainSource, __DATE__, __TIME__);
    std::fputs(kCreditLine, stdout);
    return 0;
}

void print_sha2_notice() { write_texts(kSha2Notice); }
