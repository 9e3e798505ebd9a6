// Directory work of the DOS kernel over one folder of many files: a whole
// search with find first/next, a search for each file by its name (what
// the file check does), and opening each file by name. Per-file cost must
// stay flat from 1,000 to 10,000 files; compare items_per_second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/machine_config.h"
#include "platform/pc/address_space.h"
#include "platform/pc/clock.h"
#include "platform/pc/dos/dos_kernel.h"

namespace {

namespace fs = std::filesystem;
using zv::FarAddress;
using zv::Registers;

class FlatMemory : public zv::pc::AddressSpace {
 public:
  // The modulo wraps an address past the end to the start, so an index never leaves the vector;
  // the block calls go byte by byte through here and wrap the same way.
  uint8_t Read(uint32_t linear) const override { return bytes_[linear % zv::pc::AddressSpaceSize]; }
  void Write(uint32_t linear, uint8_t value) override { bytes_[linear % zv::pc::AddressSpaceSize] = value; }
  void ReadBlock(uint32_t linear, std::span<uint8_t> into) const override {
    for (size_t i = 0; i < into.size(); ++i) into[i] = Read(static_cast<uint32_t>(linear + i));
  }
  void WriteBlock(uint32_t linear, std::span<const uint8_t> from) override {
    for (size_t i = 0; i < from.size(); ++i) Write(static_cast<uint32_t>(linear + i), from[i]);
  }
  void PutString(FarAddress at, const std::string& text) {
    // Runs one step past the text (i == size) to write the NUL that ends a DOS path.
    for (size_t i = 0; i <= text.size(); ++i) Write(at.Linear() + static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
  }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(zv::pc::AddressSpaceSize, 0);
};

// Time stands still, so no iteration differs from another through the clock.
class StillClock : public zv::pc::Clock {
 public:
  zv::pc::DateTime Now() const override { return {1999, 12, 7, 2, 8, 5, 10, 0}; }
  uint64_t ElapsedMs() const override { return 0; }
};

// One buffer for all names: each Call overwrites the name before it.
constexpr FarAddress NameAt{0x3000, 0x0000};

// A machine folder whose drive C: holds BIG\ with `count` small files.
class BigFolder {
 public:
  explicit BigFolder(int count) {
    std::string pattern = (fs::temp_directory_path() / "zv-bench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "c" / "BIG");
    for (int i = 0; i < count; ++i) {
      // For i = 42 this gives F0000042.EXE: 12 characters and a NUL fit in 16, and the name stays
      // within 8.3 up to i = 9,999,999.
      char name[16];
      std::snprintf(name, sizeof name, "F%07d.EXE", i);
      names_.push_back(std::string("C:\\BIG\\") + name);
      // The temporary stream closes at the end of the statement, so no descriptors pile up over
      // 10,000 files.
      std::ofstream(root_ / "c" / "BIG" / name) << "MZ";
    }
    config_.folder = root_;
    config_.drives = {{'C', root_ / "c"}};
  }
  ~BigFolder() {
    // The error_code overload doesn't throw on a failed removal; an exception leaving a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Callers declare memory and clock before the kernel they get here, so both outlive it.
  std::unique_ptr<zv::pc::DosKernel> Boot(FlatMemory& memory, const StillClock& clock) const {
    auto kernel = std::make_unique<zv::pc::DosKernel>(memory, clock, config_, "");
    kernel->Boot();
    return kernel;
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  fs::path root_;
  zv::machine::MachineConfig config_;
  std::vector<std::string> names_;
};

// AX carries the function in AH and its mode in AL, DS:DX points to the name. For a search, CX = 0
// asks for ordinary files without directories.
Registers Call(zv::pc::DosKernel& kernel, FlatMemory& memory, uint16_t ax, const std::string& name, uint16_t cx = 0) {
  memory.PutString(NameAt, name);
  Registers r;
  r.ax = ax;
  r.cx = cx;
  r.ds = NameAt.segment;
  r.dx = NameAt.offset;
  kernel.Int21(r);
  return r;
}

int SearchAll(zv::pc::DosKernel& kernel, FlatMemory& memory) {
  int found = 0;
  Registers r = Call(kernel, memory, 0x4E00, "C:\\BIG\\*.*");
  while (!r.Carry()) {
    ++found;
    // AX is set anew each round because the call returns its result there. Find next continues the
    // search that 4Eh left in the DTA, so no other search may come between.
    r.ax = 0x4F00;
    kernel.Int21(r);
  }
  return found;
}

// The folder is already listed: what every later search in the run costs.
void FindFirstNextWholeFolder(benchmark::State& state) {
  BigFolder folder(static_cast<int>(state.range(0)));
  FlatMemory memory;
  StillClock clock;
  auto kernel = folder.Boot(memory, clock);
  // Outside the timed loop, so that the first listing isn't measured.
  SearchAll(*kernel, memory);
  for (auto _ : state) benchmark::DoNotOptimize(SearchAll(*kernel, memory));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A new run: the folder is read from the host and then searched.
void FindFirstNextFirstRun(benchmark::State& state) {
  BigFolder folder(static_cast<int>(state.range(0)));
  FlatMemory memory;
  StillClock clock;
  for (auto _ : state) {
    // Boot and the kernel's destruction are inside the timed loop, so their cost counts too.
    auto kernel = folder.Boot(memory, clock);
    benchmark::DoNotOptimize(SearchAll(*kernel, memory));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FindFirstEachByName(benchmark::State& state) {
  BigFolder folder(static_cast<int>(state.range(0)));
  FlatMemory memory;
  StillClock clock;
  auto kernel = folder.Boot(memory, clock);
  for (auto _ : state) {
    // One iteration is a pass over all names, hence iterations times files as the item count.
    for (const std::string& name : folder.names()) {
      benchmark::DoNotOptimize(Call(*kernel, memory, 0x4E00, name).Carry());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void OpenCloseEachByName(benchmark::State& state) {
  BigFolder folder(static_cast<int>(state.range(0)));
  FlatMemory memory;
  StillClock clock;
  auto kernel = folder.Boot(memory, clock);
  for (auto _ : state) {
    for (const std::string& name : folder.names()) {
      Registers r = Call(*kernel, memory, 0x3D00, name);
      // Tested before AX is used: on carry it holds an error code, not a handle. SkipWithError
      // doesn't leave the function, so the return must.
      if (r.Carry()) {
        state.SkipWithError("open failed");
        return;
      }
      // Each handle is closed before the next open, as DOS has far fewer handles than the folder
      // has files.
      r.bx = r.ax;
      r.ax = 0x3E00;
      kernel->Int21(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// Times are per whole folder: 2 ms for 1,000 files and 20 ms for 10,000 would both be 500,000
// items per second.
BENCHMARK(FindFirstNextWholeFolder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFirstNextFirstRun)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(FindFirstEachByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCloseEachByName)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
