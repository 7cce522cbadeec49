#!/usr/bin/env python3
"""Checks the packages that `make package` makes.

Usage: check_packages.py CHECK PACKAGE SOURCE_DIR VERSION
  deb-fields    the control fields; Depends names the package of every shared
                library the program loads
  deb-contents  the files, their modes and owners; the manual page, README and
                LICENSE are the source tree's
  deb-runs      unpacked into a scratch root with dpkg-deb -x, the program runs
  zip-contents  segmatch.exe, README, LICENSE and the manual page as plain text
  zip-runs      the zipped segmatch.exe runs under the Wine named by $SEGMATCH_WINE
The runs hash a fill stream and compare the whole output with digests from
Python's hashlib and zlib.
"""
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile
import zlib

FILL_ARGS = ["-s", "200", "-c", "65", "-C", "-256"]
FILL_STATUS = b"\n 102,400 bytes =  200 sectors\n 200 sectors of char 65: \n\n            N seconds \r"


class CheckFailed(Exception):
    pass


def expect_equal(what, got, want):
    if got != want:
        raise CheckFailed(f"{what}:\n  got:  {got!r}\n  want: {want!r}")


def expect(what, condition):
    if not condition:
        raise CheckFailed(what)


def run(command, **kwargs):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, **kwargs)


def fill_report():
    stream = b"A" * 102400
    return ("\n CRC:       %08X\n MD5:       %s\n SHA:       %s\n SHA2_256   %s\n" % (
        zlib.crc32(stream), hashlib.md5(stream).hexdigest().upper(),
        hashlib.sha1(stream).hexdigest().upper(), hashlib.sha256(stream).hexdigest().upper())).encode()


def check_fill_run(command, newline=b"\n"):
    """Runs the fill stream through the program; the elapsed seconds are masked."""
    result = run(command + FILL_ARGS)
    expect_equal("standard output", result.stdout, fill_report().replace(b"\n", newline))
    status = re.sub(rb"[0-9]+ seconds \r", b"N seconds \r", result.stderr)
    expect_equal("standard error", status, FILL_STATUS.replace(b"\n", newline))
    expect_equal("exit status", result.returncode, 0)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def deb_fields(deb, source, version):
    names = ["Package", "Version", "Architecture", "Section", "Priority", "Maintainer", "Depends"]
    output = run(["dpkg-deb", "-f", deb] + names, check=True).stdout.decode()
    fields = dict(line.split(": ", 1) for line in output.splitlines())
    architecture = run(["dpkg", "--print-architecture"], check=True).stdout.decode().strip()
    expect_equal("fields", {k: fields.get(k) for k in names[:5]},
                 {"Package": "segmatch", "Version": version, "Architecture": architecture,
                  "Section": "utils", "Priority": "optional"})
    expect(f"Maintainer is not 'Name <address>': {fields.get('Maintainer')!r}",
           re.fullmatch(r"[^<>]+ <[^<>@ ]+@[^<>@ ]+>", fields.get("Maintainer", "")))
    description = run(["dpkg-deb", "-f", deb, "Description"], check=True).stdout.decode().splitlines()
    expect(f"Description needs a summary and a longer text: {description!r}",
           len(description) > 1 and description[0].strip())

    expect("no Depends field", fields.get("Depends"))
    depends = {}
    for item in fields["Depends"].split(", "):
        match = re.fullmatch(r"([a-z0-9.+-]+) \(>= [0-9][^)]*\)", item)
        expect(f"Depends item without a lowest version: {item!r}", match)
        depends[match.group(1)] = item
    for required in ("libc6", "libstdc++6"):
        expect(f"Depends lacks {required}: {fields['Depends']!r}", required in depends)
    with tempfile.TemporaryDirectory() as root:
        run(["dpkg-deb", "-x", deb, root], check=True)
        for library in libraries_loaded(os.path.join(root, "usr/bin/segmatch")):
            package = package_of(library)
            expect(f"{library} comes from {package}, which Depends does not name", package in depends)


def libraries_loaded(program):
    output = run(["ldd", program], check=True).stdout.decode()
    return re.findall(r"=> (/\S+)", output)


def package_of(path):
    # With /lib merged into /usr/lib, dpkg knows a library by one of two names.
    for name in (path, os.path.realpath(path)):
        result = run(["dpkg", "-S", name])
        if result.returncode == 0:
            return result.stdout.decode().split(":")[0]
    raise CheckFailed(f"no installed package holds {path}")


def deb_contents(deb, source, version):
    tar_bytes = run(["dpkg-deb", "--fsys-tarfile", deb], check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar_bytes)) as tar:
        members = tar.getmembers()
        listing = "".join(f"{m.name}{'/' if m.isdir() else ''} {m.mode:04o} {m.uname}/{m.gname}\n"
                          for m in members)
        expect_equal("files", listing, """\
./usr/ 0755 root/root
./usr/bin/ 0755 root/root
./usr/bin/segmatch 0755 root/root
./usr/share/ 0755 root/root
./usr/share/doc/ 0755 root/root
./usr/share/doc/segmatch/ 0755 root/root
./usr/share/doc/segmatch/LICENSE 0644 root/root
./usr/share/doc/segmatch/README.md 0644 root/root
./usr/share/man/ 0755 root/root
./usr/share/man/man1/ 0755 root/root
./usr/share/man/man1/segmatch.1.gz 0644 root/root
""")
        content = {m.name: tar.extractfile(m).read() for m in members if m.isfile()}
    expect("the manual page is not the source tree's segmatch.1",
           gzip.decompress(content["./usr/share/man/man1/segmatch.1.gz"]) == read(os.path.join(source, "segmatch.1")))
    for name in ("README.md", "LICENSE"):
        expect(f"{name} is not the source tree's",
               content["./usr/share/doc/segmatch/" + name] == read(os.path.join(source, name)))


def deb_runs(deb, source, version):
    with tempfile.TemporaryDirectory() as root:
        run(["dpkg-deb", "-x", deb, root], check=True)
        check_fill_run([os.path.join(root, "usr/bin/segmatch")])


def zip_contents(package, source, version):
    folder = f"segmatch-{version}-win64/"
    with zipfile.ZipFile(package) as archive:
        expect_equal("files", sorted(archive.namelist()),
                     [folder + name for name in ("LICENSE", "README.md", "segmatch.exe", "segmatch.txt")])
        # The text files in Windows' line ends, for Notepad and the type command.
        for name in ("README.md", "LICENSE"):
            expect(f"{name} is not the source tree's in CR LF lines",
                   archive.read(folder + name) == read(os.path.join(source, name)).replace(b"\n", b"\r\n"))
        expect("segmatch.exe is not a Windows program", archive.read(folder + "segmatch.exe")[:2] == b"MZ")
        manual = archive.read(folder + "segmatch.txt")
    # Plain text for any editor: no overstriking, no terminal escapes, ASCII
    # only, every line ended by CR LF.
    expect("the text manual holds bytes beyond plain ASCII text in CR LF lines",
           re.fullmatch(rb"([\x20-\x7e]*\r\n)*", manual))
    lines = manual.decode().splitlines()
    expect(f"the text manual does not begin with its title: {lines[0]!r}", lines[0].startswith("SEGMATCH(1)"))
    headings = re.findall(r"^\.SH (.+)$", read(os.path.join(source, "segmatch.1")).decode(), re.M)
    missing = [h for h in headings if h.strip('"') not in lines]
    expect(f"sections missing from the text manual: {missing}", not missing)


def zip_runs(package, source, version):
    with tempfile.TemporaryDirectory() as folder:
        with zipfile.ZipFile(package) as archive:
            program = archive.extract(f"segmatch-{version}-win64/segmatch.exe", folder)
        check_fill_run([os.environ["SEGMATCH_WINE"], program], newline=b"\r\n")


CHECKS = {"deb-fields": deb_fields, "deb-contents": deb_contents, "deb-runs": deb_runs,
          "zip-contents": zip_contents, "zip-runs": zip_runs}

if __name__ == "__main__":
    if len(sys.argv) != 5 or sys.argv[1] not in CHECKS:
        sys.exit(__doc__)
    check, package, source, version = sys.argv[1:]
    if not os.path.isfile(package):
        sys.exit(f"no package {package}: make package makes it")
    try:
        CHECKS[check](package, source, version)
    except CheckFailed as failure:
        sys.exit(f"{check} {package}: {failure}")
