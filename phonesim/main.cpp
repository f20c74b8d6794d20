// phonesim: the emulated phone. Runs a script (or standard input) against its firmware, and with --window opens
// the phone in a window afterwards.
#include <fstream>
#include <iostream>

#include "phonesim/arm/arm_processor.h"
#include "phonesim/around_core.h"
#include "phonesim/core/standard_output.h"
#include "phonesim/gdb/listener.h"
#include "phonesim/script.h"
#include "phonesim/waiting_input.h"

namespace {

// Printed after every command-line error and by --help. SCRIPT may be '-', which reads the script
// from standard input.
constexpr const char* kUsage =
    "usage: phonesim [--disk0 DIR] [--disk4 DIR] [--family x65|C75] [--elf DIR]... [--shots DIR]\n"
    "                [--wav FILE] [--cpu desk|arm] [--trace] [--gdb PORT] [--profile FILE]\n"
    "                [--coverage FILE] [--memcheck] [--engine unicorn|dynarmic] [--window [--auto-reload]]\n"
    "                [SCRIPT]\n"
    "       phonesim --help | --version\n";

// Every command-line mistake ends here with exit status 2, which help() lists as the status for a
// wrong command line.
int usage(const std::string& why) {
  std::cerr << "phonesim: " << why << "\n" << kUsage;
  return 2;
}

// Asked for, the usage is the answer rather than a mistake: standard output, and a success.
int help() {
  std::cout << "phonesim: the phone's firmware and loader, running resident applications from a script.\n"
            << kUsage
            << "A script holds one command a line (start, run, key, tap, send, set, expect, never, quit, ...).\n"
            << "Exit status: 0 the script held, 1 an expect or never failed, 2 a wrong command line or script\n"
            << "line, 3 an application faulted. The manual: man phonesim.\n";
  return 0;
}

}  // namespace

// Options are read in order and their combinations checked before anything is built. Then the
// phone is built, the script runs from a file or from standard input, and the window may open. The
// exit code is the script's status or the fault status.
int main(int argc, char** argv) {
  phonesim::Phone::Options options;
  std::string cpu = "desk";
  std::string shots = ".";
  std::string script_path;
  bool window = false, auto_reload = false;
  std::optional<std::uint16_t> gdb_port;
  bool elf_given = false;
  std::string profile_path, coverage_path;
  bool memcheck = false;
  std::string engine;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it. It returns false when the
    // option comes last, so each value-taking option reports its own usage message.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help") {
      return help();
    } else if (arg == "--version") {
      std::cout << "phonesim " PHONEFRAME_VERSION "\n";
      return 0;
    } else if (arg == "--disk0") {
      if (!value(options.disk0)) return usage("--disk0 needs a folder");
    } else if (arg == "--disk4") {
      // disk4 is optional in the options, so the value is read into text first; assigning it is
      // what marks it as given.
      if (!value(text)) return usage("--disk4 needs a folder");
      options.disk4 = text;
    } else if (arg == "--family") {
      // A missing value is reported before the family name is compared.
      if (!value(options.family) || (options.family != "x65" && options.family != "C75"))
        return usage("--family is x65 or C75");
    } else if (arg == "--elf") {
      // A second --elf adds a folder instead of replacing the first: the tests' probes beside the deliverables.
      if (!value(text)) return usage("--elf needs a folder");
      // Example: "--elf a --elf b" sets elf_dir to a and more_elf_dirs to {b}; a third --elf
      // appends to that list as well.
      if (elf_given) options.more_elf_dirs.push_back(text);
      else options.elf_dir = text;
      elf_given = true;
    } else if (arg == "--cpu") {
      if (!value(cpu) || (cpu != "desk" && cpu != "arm")) return usage("--cpu is desk or arm");
    } else if (arg == "--shots") {
      if (!value(shots)) return usage("--shots needs a folder");
    } else if (arg == "--wav") {
      if (!value(options.wav_path)) return usage("--wav needs a file");
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--gdb") {
      // The assignment's result is the optional parse_port returned, so text it rejects counts the
      // same as a missing port.
      if (!value(text) || !(gdb_port = phonesim::gdb::parse_port(text))) return usage("--gdb needs a port, 1 to 65535");
    } else if (arg == "--profile") {
      if (!value(profile_path)) return usage("--profile needs a file");
    } else if (arg == "--coverage") {
      if (!value(coverage_path)) return usage("--coverage needs a file");
    } else if (arg == "--memcheck") {
      memcheck = true;
    } else if (arg == "--engine") {
      if (!value(engine) || (engine != "unicorn" && engine != "dynarmic")) return usage("--engine is unicorn or dynarmic");
    } else if (arg == "--window") {
      window = true;
    } else if (arg == "--auto-reload") {
      auto_reload = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return usage("unknown option " + arg);
    } else if (script_path.empty()) {
      script_path = arg;
    } else {
      return usage("one script at most");
    }
  }
  // The debugger stops and steps the emulated ARM processor; desk images run as the host's own code.
  if (gdb_port && cpu != "arm") return usage("--gdb needs the ARM processor (--cpu arm)");
  // Only the emulated processor sees each instruction an image runs.
  if ((!profile_path.empty() || !coverage_path.empty()) && cpu != "arm")
    return usage("--profile and --coverage need the ARM processor (--cpu arm): the desk's images are the host's code");
  if (auto_reload && !window) return usage("--auto-reload needs --window: it starts anew what the window runs");
  if (memcheck && cpu != "arm")
    return usage("--memcheck needs the ARM processor (--cpu arm): the desk's images are the host's code");
  if (!engine.empty() && cpu != "arm") return usage("--engine needs the ARM processor (--cpu arm)");
  // The debugger, the profile and the memory check watch the images through unicorn's hooks: it is theirs.
  const bool watched = gdb_port || !profile_path.empty() || !coverage_path.empty() || memcheck;
  if (watched && engine == "dynarmic")
    return usage("--gdb, --profile, --coverage and --memcheck run on unicorn, not with --engine dynarmic");
  // A file that cannot be written is found before the phone runs, not after.
  for (const std::string* file : {&profile_path, &coverage_path})
    if (!file->empty() && !std::ofstream(*file)) return usage("cannot write " + *file);
  if (cpu == "arm") {
    auto arm_engine = engine == "dynarmic" ? phonesim::ArmEngine::dynarmic : phonesim::ArmEngine::unicorn;
    // Without --engine, arm_engine_for makes the choice from whether anything watches; an explicit
    // --engine is kept as given.
    if (engine.empty()) arm_engine = phonesim::arm_engine_for(watched);
    if (std::string why; !phonesim::arm_engine_available(arm_engine, why)) return usage("--engine " + engine + ": " + why);
    options.processor = phonesim::arm_processor_on(arm_engine);
  }
  // Only when no --elf was given are image folders looked up, and the lookup depends on the chosen
  // cpu.
  if (!elf_given) phonesim::look_for_images_where_they_are_built(options, cpu);
  // disk4 is checked only when it was given, and an empty disk0 is not checked at all.
  for (const std::string* folder : {&options.disk0, options.disk4 ? &*options.disk4 : nullptr})
    if (folder && !folder->empty() && !phonesim::folder_exists(*folder))
      return usage("no such folder " + *folder);

  // Installed before the phone is built, so it is in place for everything that follows.
  phonesim::write_out_standard_output_on_fatal_signals();
  phonesim::Phone phone(options);
  phonesim::attach_devices(phone);
  phonesim::Script script(phone, shots);
  // No script, or "-", means standard input rather than a file.
  const bool from_file = !script_path.empty() && script_path != "-";
  if (from_file) {
    std::ifstream in(script_path);
    if (!in) return usage("cannot read " + script_path);
    // A script file is loaded whole before any command runs, so a bad line ends the run with
    // kBadLine before the phone does anything.
    if (script.load(in, script_path) != phonesim::Script::kOk) return phonesim::Script::kBadLine;
  }
  if (!profile_path.empty() || !coverage_path.empty()) {
    std::string command = argv[0];
    // The full command line is rebuilt from argv, joined with single spaces, and passed to the
    // recorder along with the two files.
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    phone.processor().record(profile_path, coverage_path, command);
  }
  if (memcheck) phone.processor().check_accesses();
  std::optional<phonesim::gdb::Listener> listener;
  if (gdb_port) {
    listener.emplace(*gdb_port);
    // A port that cannot be opened ends the run with status 2 and the listener's reason. Nothing
    // else has run by then.
    if (!listener->open()) {
      std::cerr << "phonesim: " << listener->why() << "\n";
      return 2;
    }
    // The phone stands still until the debugger has come.
    phone.processor().debug(*listener);
  }

  phonesim::Script::Status status = phonesim::Script::kOk;
  if (from_file) {
    status = script.run_loaded();
  } else if (!window || script_path == "-") {
    phonesim::WaitingInput waiting([&phone] { phone.processor().waiting(); });
    std::istream input(&waiting);
    status = script.run(input, "stdin");
  }
  // A failed expect or a bad line ends the run at once, without the window. The script's status is
  // the exit code, as help() documents.
  if (status == phonesim::Script::kExpectFailed || status == phonesim::Script::kBadLine) {
    phone.log.flush();
    phone.processor().ended(status);
    return status;
  }
  // The window opens only if the script did not already quit the phone, and the log stops keeping
  // its lines before it opens.
  if (window && !script.quit_seen()) {
    phone.log.stop_keeping();
    const int result = phonesim::run_window(phone, shots, auto_reload);
    // A nonzero result from the window is returned as is, skipping the quit and flush below.
    if (result != 0) return result;
  }
  // If the script quit the phone, that already happened; otherwise the phone is quit here before
  // the final status is decided.
  if (!script.quit_seen()) phone.quit();
  phone.log.flush();
  // A fault overrides a script that held: the run returns kFaulted, which help() lists as exit
  // status 3.
  const int result = phone.faulted() ? phonesim::Script::kFaulted : phonesim::Script::kOk;
  phone.processor().ended(result);
  return result;
}
