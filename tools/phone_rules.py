#!/usr/bin/env python3
"""Holds a resident application to the phone's rules while it is built, on the desk's build and the phone's alike.

Usage: phone_rules.py compile --image NAME -- COMPILER COMMAND...
       phone_rules.py link --nm NM --readelf READELF -- LINK COMMAND...

`compile` runs the compiler and names a refused exception as the phone's rule. `link` reads the link's own objects
and archives before it runs, and refuses, with the source of each breach where the debug information knows it:
  - a global that needs code to start (a constructor), since nothing runs before `main` on the phone;
  - no `main` declared with FRAME_MAIN;
  - a call of a C or C++ library routine the phone lacks, named with the service that does its job.
A phone image that links is then read back as the loader would take it (phone_image_check.py).
"""
import os
import pathlib
import re
import shlex
import subprocess
import sys

# The check of phone images lies beside this file; an installed kit's folder is no place for a byte-code cache.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import phone_image_check  # noqa: E402

# What an image may import: the desk's door into phonesim, the routines that newlib links into a phone image because
# the compiler calls them of its own accord (for copies of records, and for loops it sees as one: a loop that counts
# a text's bytes becomes strlen on the desk), and the symbols the linker itself defines.
ALLOWED = {"fw_door", "memcpy", "memmove", "memset", "memcmp", "memchr", "strlen", "__ehdr_start",
           "_GLOBAL_OFFSET_TABLE_"}
# The compiler's own helpers (libgcc), linked into every phone image: division, shifts, the ARM run-time ABI.
COMPILER_HELPERS = re.compile(r"^__(aeabi_|gnu_|(u?(div|mod)|mul|neg|ash[lr]|lshr|clz|ctz|popcount|bswap|cmp|ucmp)"
                              r"[sdt]i)")
# What the sanitizers' and the fuzzer's instrumentation of a desk build calls and starts; none of it is the
# application's.
INSTRUMENTATION = re.compile(r"^__(asan|ubsan|lsan|sanitizer)_")
# Instrumented objects carry constructors of the instrumentation (GCC's at priority 99); the application's own are
# the compiler's initialisers of its globals.
OWN_INITIALISER = re.compile(r"^_GLOBAL__sub_I_(?!00099_)")

EXCEPTION = "an exception (throw or try): the phone has none; report a failure by a return value instead"
LIBRARY_SERVICES = [
    (r"printf|vprintf|puts|putchar|fputs|fputc|perror", "fw::show_msg (a pop-up), or a file through fw::fopen"),
    (r"v?s(n)?printf", "fw::wsprintf (into a wide text of fw::alloc_ws)"),
    (r"malloc|calloc|realloc|free|aligned_alloc|posix_memalign", "fw::malloc and fw::mfree"),
    (r"_Zn[wa][jm].*|_Zd[la]Pv.*", "fw::malloc and fw::mfree (operator new and delete are the C++ library's)"),
    (r"strcpy", "fw::strcpy"),
    (r"strncpy", "fw::strncpy"),
    (r"strchr", "fw::strchr"),
    (r"fopen|fdopen|open|fread|read|fwrite|write|fclose|close|lseek|fseek|ftell|rewind",
     "fw::fopen, fw::fread, fw::fwrite, fw::lseek and fw::fclose"),
    (r"unlink|remove", "fw::unlink"),
    (r"mkdir|stat|opendir|readdir|closedir", "fw::mkdir, fw::isdir, fw::file_size and fw::find_first"),
    (r"time|localtime|gmtime|mktime|gettimeofday|clock_gettime|strftime", "fw::get_date_time"),
    (r"sleep|usleep|nanosleep|clock", "fw::start_timer"),
    (r"exit|_exit|abort|atexit|__cxa_atexit|__aeabi_atexit",
     "frame::close_instance to close the task; its close handler queues frame::Killer, which frees the image"),
    (r"__cxa_throw|__cxa_rethrow|__cxa_allocate_exception|__cxa_begin_catch|__cxa_end_catch", None),
    (r"__gxx_personality_v0|_Unwind_Resume|__cxa_call_unexpected",
     "the phone's rules when compiling it (-fno-exceptions: code compiled for exceptions unwinds through the C++ "
     "library)"),
    (r"__cxa_guard_acquire|__cxa_guard_release|__cxa_guard_abort",
     "a constant (constexpr) in place of a local static that needs code to start"),
    (r"__cxa_pure_virtual", "a body for the pure virtual function (its table calls the C++ library otherwise)"),
    (r"_ZN?K?St.*|_ZNKSt.*|_ZSt.*", "the frame's services (frame/services*.h) and code of your own"),
]
RULES = [(re.compile(f"^(?:{pattern})$"), service) for pattern, service in LIBRARY_SERVICES]


def refusal_of_import(name):
    """The message for a routine the phone lacks, or None where the phone has it."""
    if name in ALLOWED or COMPILER_HELPERS.match(name) or INSTRUMENTATION.match(name):
        return None
    shown = demangled(name)
    for pattern, service in RULES:
        if pattern.match(name):
            if service is None:
                return EXCEPTION
            return f"calls {shown}, which the phone has none of: use {service}"
    return f"calls {shown}, which the phone has none of: the phone's services are the fw:: calls of frame/services*.h"


def demangled(name):
    if not name.startswith("_Z"):
        return name
    result = subprocess.run(["c++filt", name], capture_output=True, text=True)
    return result.stdout.strip() or name


def refused(image):
    """The last line of every refusal: what was refused, and where the rules are written."""
    print(f"{image}: refused: the phone's rules are in {rules_page()}", file=sys.stderr)


def compile_command(image, command):
    """Runs the compiler; its refusal of a `throw` or `try` says what the phone's rule is instead of a flag to
    give."""
    result = subprocess.run([part for part in command if part], capture_output=True, text=True)
    sys.stdout.write(result.stdout)
    refusal = re.compile(r"exception handling disabled, use .-fexceptions. to enable"
                         r"|cannot use '(throw|try)' with exceptions disabled")
    stderr, exceptions = refusal.subn(EXCEPTION, result.stderr)
    sys.stderr.write(stderr)
    if exceptions and result.returncode:
        refused(image)
    return result.returncode


class Input:
    """One object of the link, alone or as a member of an archive: what it defines, what it takes from elsewhere,
    and whether it carries code that runs before `main`."""

    def __init__(self, path, member):
        self.path, self.member = path, member
        self.defined, self.undefined, self.hidden, self.objects = set(), set(), set(), set()
        self.zeroed = set()  # objects in a section of no bytes (.bss): zero until something writes them
        self.sections_without_bytes = set()
        self.constructors, self.initialisers = [], []

    def source(self):
        """The source the object was compiled from, as the build names its objects (CMakeFiles/T.dir/x.cpp.o)."""
        name = self.member or pathlib.Path(self.path).name
        return re.sub(r"\.(o|obj)$", "", name)


def read_inputs(readelf, path):
    """Every object of an object file or archive, from readelf's sections and symbols."""
    output = subprocess.run([readelf, "-W", "-S", "-s", path], capture_output=True, text=True, check=True).stdout
    inputs, current = [], None
    for line in output.splitlines():
        header = re.match(r"^File: (.*)\((.*)\)$", line)
        if header or current is None:
            current = Input(path, header.group(2) if header else None)
            inputs.append(current)
            if header:
                continue
        section = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)\s+(\S+)\s+\S+\s+\S+\s+([0-9a-f]+)", line)
        if section:
            number, name, kind, size = section.groups()
            if kind == "NOBITS":
                current.sections_without_bytes.add(number)
            if (kind in ("INIT_ARRAY", "PREINIT_ARRAY") or name.startswith(".ctors")) and int(size, 16):
                current.constructors.append(name)
            continue
        parts = line.split()
        if len(parts) < 8 or not re.match(r"^\d+:$", parts[0]):
            continue
        kind, bind, visibility, index, name = parts[3], parts[4], parts[5], parts[6], parts[7]
        if kind == "SECTION" or kind == "FILE":
            continue
        if kind == "FUNC" and OWN_INITIALISER.match(name):
            current.initialisers.append(name)
        if kind == "OBJECT" and index != "UND":
            current.objects.add(name)
            if index in current.sections_without_bytes:
                current.zeroed.add(name)
        if index == "UND":
            current.undefined.add(name)
        elif bind in ("GLOBAL", "WEAK"):
            current.defined.add(name)
            if visibility != "DEFAULT":
                current.hidden.add(name)
    return [i for i in inputs if i.defined or i.undefined or i.constructors]


def constructed_globals(readelf, item):
    """The globals that the object's initialisers refer to: those that need the code, as far as the relocations of
    the initialisers' own sections (one a function, as both builds compile) tell."""
    output = subprocess.run([readelf, "-W", "-r", item.path], capture_output=True, text=True).stdout
    member, in_initialiser, found = None, False, []
    for line in output.splitlines():
        header = re.match(r"^File: .*\((.*)\)$", line)
        if header:
            member = header.group(1)
            continue
        section = re.match(r"^Relocation section '\.rela?(\S*)'", line)
        if section:
            # Unoptimised, GCC's initialiser calls one more function, which does the work; clang keeps its
            # initialisers together in a section of their own.
            in_initialiser = bool(re.search(r"_GLOBAL__sub_I_|__static_initialization_and_destruction|"
                                            r"^\.text\.startup$", section.group(1)))
            continue
        fields = line.split()
        if not in_initialiser or member != item.member or len(fields) < 5:
            continue
        target = re.sub(r"^\.(bss|data|data\.rel|data\.rel\.local|data\.rel\.ro|data\.rel\.ro\.local)\.", "",
                        fields[4])
        if target in item.objects and target not in found:
            found.append(target)
    # An initialiser refers to the globals it makes and to those it reads. A global made at run time lies zeroed
    # until then, while one it reads (`int copied = limit;`) may have a constant of its own: where the initialiser
    # refers to both kinds, the zeroed ones are those it makes.
    return [name for name in found if name in item.zeroed] or found


def starts_with_code(item):
    """Whether the object carries code of its own that would run before `main`."""
    if any(INSTRUMENTATION.match(name) for name in item.undefined):
        return bool(item.initialisers)
    return bool(item.constructors)


def linked_inputs(objects, archives):
    """The objects the link takes: every object given, and each archive member that defines a symbol still wanted,
    as the linker picks them."""
    taken = list(objects)
    wanted = set().union(*(o.undefined for o in taken)) - set().union(*(o.defined for o in taken))
    remaining = list(archives)
    while True:
        picked = [m for m in remaining if m.defined & wanted]
        if not picked:
            return taken
        for member in picked:
            remaining.remove(member)
            taken.append(member)
            wanted |= member.undefined
        wanted -= set().union(*(o.defined for o in taken))


def shared_library_symbols(nm, path):
    output = subprocess.run([nm, "-D", "--defined-only", path], capture_output=True, text=True).stdout
    return {line.split()[-1].split("@")[0] for line in output.splitlines() if line.split()}


def source_lines(nm, inputs, names, kinds):
    """Where each object refers to (or defines) each of `names` as a symbol of one of nm's `kinds`: `file:line`
    from the debug information, where there is some."""
    lines = {}
    for item in inputs:
        output = subprocess.run([nm, "-l", "-A", item.path], capture_output=True, text=True).stdout
        for line in output.splitlines():
            left, _, location = line.partition("\t")
            prefix, _, symbol = left.rpartition(":")
            fields = symbol.split()
            if len(fields) < 2 or fields[-2] not in kinds or fields[-1] not in names or not location:
                continue
            file, _, line_number = location.rpartition(":")
            if line_number == "0":  # no debug information: the object's name says the source
                continue
            if item.member is None or prefix.split(":")[-1] == item.member:
                lines.setdefault((item.path, item.member, fields[-1]), f"{os.path.normpath(file)}:{line_number}")
    return lines


def breaches(nm, readelf, command):
    """Every rule the link's inputs break, each as a compiler-style line."""
    objects, archives, shared = [], [], set()
    for argument in command:
        if argument.endswith((".o", ".obj")):
            objects += read_inputs(readelf, argument)
        elif argument.endswith(".a") and pathlib.Path(argument).is_file():
            archives += read_inputs(readelf, argument)
        elif re.search(r"\.so(\.\d+)*$", argument) and pathlib.Path(argument).is_file():
            shared |= shared_library_symbols(nm, argument)
    inputs = linked_inputs(objects, archives)
    found = []
    defined = set().union(*(i.defined for i in inputs))
    mains = [i for i in inputs if "main" in i.defined]
    # A freestanding build (clang's desk build) gives a plain main a C++ name.
    plain_mains = [i for i in inputs if any(re.match(r"^_Z4main", name) for name in i.defined)]
    if not mains and not plain_mains:
        found.append((None, None, "no main: declare the entry with FRAME_MAIN(const char* path, const char* argument) "
                            "(frame/resident.h)"))
    for item in mains + plain_mains:
        if item in plain_mains or "main" in item.hidden:
            found.append((item, None, "main is not declared with FRAME_MAIN, so the image does not export it: write "
                                "FRAME_MAIN(const char* path, const char* argument) (frame/resident.h)"))
    starting = [item for item in inputs if starts_with_code(item)]
    for item in starting:
        globals_named = constructed_globals(readelf, item)
        for name in globals_named or [None]:
            what = f"the global {demangled(name)} needs" if name else "a global that needs"
            found.append((item, name, f"{what} code to start (a constructor, or a value computed at run time): "
                                      "nothing runs before main on the phone; give it a constant initialiser "
                                      "(constexpr), or set it up in main or the task's create handler"))
    imports = {}
    for item in inputs:
        for name in sorted(item.undefined - defined - shared):
            message = refusal_of_import(name)
            if message:
                imports.setdefault(name, (message, []))[1].append(item)
    lines = source_lines(nm, [i for _, (_, items) in imports.items() for i in items], set(imports), "U")
    lines.update(source_lines(nm, starting, {name for _, name, _ in found if name}, "bBdD"))
    messages = []
    for item, name, message in found:
        where = lines.get((item.path, item.member, name), item.source()) if item else command_output(command)
        messages.append(f"{where}: error: {message}")
    for name, (message, items) in sorted(imports.items()):
        for item in items:
            where = lines.get((item.path, item.member, name), item.source())
            messages.append(f"{where}: error: {message}")
    return messages


def command_output(command):
    return command[command.index("-o") + 1] if "-o" in command else "image"


def expanded(command):
    """The command with its response files (@file) read in."""
    result = []
    for argument in command:
        if argument.startswith("@") and pathlib.Path(argument[1:]).is_file():
            result += shlex.split(pathlib.Path(argument[1:]).read_text())
        else:
            result.append(argument)
    return result


def rules_page():
    """The page of the phone's rules that lies with this script: installed, the kit's documentation (this script in
    PREFIX/lib/cmake/PhoneFrame/tools, the page in PREFIX/share/doc/phoneframe/docs); in the source tree, its docs."""
    here = pathlib.Path(__file__).resolve().parent
    installed = here.parents[3] / "share/doc/phoneframe/docs/resident-applications.md"
    return installed if installed.is_file() else here.parent / "docs/resident-applications.md"


def link_command(nm, readelf, command):
    messages = breaches(nm, readelf, expanded(command))
    if messages:
        # An image of an earlier link must not stand in for the refused one.
        pathlib.Path(command_output(command)).unlink(missing_ok=True)
        print("\n".join(messages), file=sys.stderr)
        refused(command_output(command))
        return 1
    status = subprocess.run(command).returncode
    if status:
        return status
    output = pathlib.Path(command_output(command))
    data = output.read_bytes()
    if data[18:20] == phone_image_check.EM_ARM.to_bytes(2, "little"):
        faults = phone_image_check.faults(data)
        if faults:
            output.unlink()
            print(f"{output}: error: the phone's loader would not take it: " + "; ".join(faults), file=sys.stderr)
            return 1
    return 0


def main(arguments):
    split = arguments.index("--")
    options, command = arguments[:split], arguments[split + 1:]
    values = dict(zip(options[1::2], options[2::2]))
    if options[0] == "compile":
        return compile_command(values.get("--image", "image"), command)
    return link_command(values["--nm"], values["--readelf"], command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
