#include "scan/scan_command.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "scan/report_text.h"
#include "scan/scan_inputs.h"
#include "scan/scan_target.h"
#include "scan/scan_settings.h"

namespace zv::scan {
namespace {

using Clock = std::chrono::steady_clock;

// Inputs go to the jobs in batches, so that a job takes the lock once for
// many small images; a batch is handed on early when the walk slows down
// (a list read from a pipe), so that output keeps coming.
constexpr std::size_t BatchInputs = 32;
// Batches in flight a job: enough to keep every job busy while the writer
// waits for a slow image, few enough that memory does not grow with the
// collection.
constexpr std::size_t InFlightPerJob = 4;
// Allocations from this size up are mapped for themselves and unmapped when
// freed: a machine's memory and its copy.
constexpr int MmapThresholdBytes = 256 << 10;

struct Tally {
  std::array<uint64_t, 7> by_verdict{};
  uint64_t images = 0;

  void Add(const ImageReport& report) {
    ++images;
    ++by_verdict[static_cast<std::size_t>(report.verdict)];
  }
  void Add(const Tally& other) {
    images += other.images;
    for (std::size_t i = 0; i < by_verdict.size(); ++i) by_verdict[i] += other.by_verdict[i];
  }
  uint64_t Count(Verdict verdict) const { return by_verdict[static_cast<std::size_t>(verdict)]; }
  int ExitStatus() const {
    // Files that hold no disk find nothing and fail nothing.
    if (images != Count(Verdict::Clean) + Count(Verdict::Unreadable) + Count(Verdict::NotAnImage)) {
      return ScanSomethingFound;
    }
    return Count(Verdict::Unreadable) != 0 ? ScanUnreadable : ScanNothingFound;
  }
};

std::string Summary(const Tally& tally) {
  std::string text = std::to_string(tally.images) + (tally.images == 1 ? " image: " : " images: ");
  for (Verdict verdict : {Verdict::Clean, Verdict::KnownVirus, Verdict::Stealth, Verdict::Resident,
                          Verdict::NotStandard, Verdict::Unreadable, Verdict::NotAnImage}) {
    if (verdict != Verdict::Clean) text += ", ";
    text += std::to_string(tally.Count(verdict)) + " " + std::string(VerdictText(verdict));
  }
  return text;
}

std::string Duration(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// The walk, the jobs and the writer. Inputs are numbered as the walk finds
// them and written strictly in that order, whichever job finishes first.
class ScanRun {
 public:
  ScanRun(const ScanOptions& options, const ScanHost& host)
      : options_(options), host_(host) {
    jobs_ = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    window_ = jobs_ * InFlightPerJob;
  }

  int Run() {
    started_ = Clock::now();
    std::thread walker([this] { Walk(); });
    std::thread counter;
    const bool countable = std::find(options_.paths.begin(), options_.paths.end(), "-") == options_.paths.end();
    if (host_.progress && countable) counter = std::thread([this] { Count(); });
    std::vector<std::thread> jobs;
    for (unsigned i = 0; i < jobs_; ++i) jobs.emplace_back([this] { Work(); });
    Write();
    walker.join();
    for (auto& job : jobs) job.join();
    stop_counting_ = true;
    if (counter.joinable()) counter.join();
    if (host_.progress) host_.err << "\r\033[K" << std::flush;
    if (!options_.json) host_.out << Summary(tally_) << '\n';
    host_.out.flush();
    return tally_.ExitStatus();
  }

 private:
  struct Pending {
    uint64_t number = 0;
    std::vector<ScanInput> inputs;
  };
  // What a job made of a batch: the text to write and what it counts.
  struct Finished {
    std::string text;
    Tally tally;
    uint64_t inputs = 0;
  };

  void Walk() {
    std::vector<ScanInput> batch;
    auto hand_on = [&] {
      if (batch.empty()) return;
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return found_ - written_ < window_; });
      queue_.push_back({found_++, std::move(batch)});
      batch.clear();
      work_.notify_one();
    };
    auto last = Clock::now();
    WalkInputs(options_.paths, host_.in, [&](ScanInput input) {
      batch.push_back(std::move(input));
      const auto now = Clock::now();
      if (batch.size() == BatchInputs || now - last > std::chrono::milliseconds(50)) hand_on();
      last = now;
    });
    hand_on();
    std::lock_guard lock(mutex_);
    walked_ = true;
    work_.notify_all();
    done_.notify_all();
  }

  void Count() {
    uint64_t count = 0;
    std::istringstream none;
    try {
      WalkInputs(options_.paths, none, [&](ScanInput) {
        if (stop_counting_) throw StopCounting{};
        ++count;
      });
    } catch (const StopCounting&) {
      return;
    }
    total_ = count;
  }
  struct StopCounting {};

  void Work() {
    // A table of open files of its own: every image is opened and closed
    // by the job that scans it, and threads that share one table queue on
    // its lock at each open and close, which left most cores idle.
    ::unshare(CLONE_FILES);
    // Settings of its own: the boot stage keeps a job's machines.
    const ScanSettings settings = MakeScanSettings(options_);
    for (;;) {
      Pending pending;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return !queue_.empty() || walked_; });
        if (queue_.empty()) return;
        pending = std::move(queue_.front());
        queue_.pop_front();
      }
      Finished finished;
      finished.inputs = pending.inputs.size();
      for (const ScanInput& input : pending.inputs) {
        std::vector<ImageReport> reports;
        try {
          reports = ScanInputReports(input, settings);
        } catch (const std::exception& error) {
          ImageReport report;
          report.path = input.path;
          report.error = std::string("scan failed: ") + error.what();
          DrawVerdict(report);
          reports = {std::move(report)};
        }
        for (const ImageReport& report : reports) {
          finished.tally.Add(report);
          finished.text += options_.json ? JsonRecord(report) : HumanLine(report);
          finished.text += '\n';
        }
      }
      std::lock_guard lock(mutex_);
      finished_.emplace(pending.number, std::move(finished));
      done_.notify_all();
    }
  }

  void Write() {
    for (;;) {
      Finished finished;
      {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_.contains(written_) || (walked_ && written_ == found_); });
        const auto next = finished_.find(written_);
        if (next == finished_.end()) return;
        finished = std::move(next->second);
        finished_.erase(next);
        ++written_;
        room_.notify_one();
      }
      // The progress line and the output may share one terminal: the line
      // goes before the records come, and is drawn again below them.
      if (host_.progress && progress_shown_) {
        host_.err << "\r\033[K" << std::flush;
        progress_shown_ = false;
      }
      host_.out << finished.text;
      if (host_.progress) host_.out.flush();
      tally_.Add(finished.tally);
      inputs_written_ += finished.inputs;
      ShowProgress();
    }
  }

  void ShowProgress() {
    if (!host_.progress) return;
    const auto now = Clock::now();
    if (progress_shown_ && now - shown_ < std::chrono::milliseconds(200)) return;
    shown_ = now;
    host_.out.flush();
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const uint64_t done = inputs_written_;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line = std::to_string(done) + (total_ ? " of " + std::to_string(total_.load()) : "") +
                       " done, " + std::to_string(static_cast<long long>(rate)) + " a second";
    if (total_ && rate > 0 && total_ >= done) line += ", " + Duration(static_cast<double>(total_ - done) / rate) + " left";
    host_.err << "\r\033[K" << line << std::flush;
    progress_shown_ = true;
  }

  const ScanOptions& options_;
  const ScanHost& host_;
  unsigned jobs_ = 1;
  uint64_t window_ = 8;

  std::mutex mutex_;
  std::condition_variable room_;  // the walk may number another input
  std::condition_variable work_;  // an input waits for a job
  std::condition_variable done_;  // a job finished, or the walk did
  std::deque<Pending> queue_;
  std::map<uint64_t, Finished> finished_;
  uint64_t found_ = 0;
  uint64_t written_ = 0;
  bool walked_ = false;

  std::atomic<uint64_t> total_{0};
  std::atomic<bool> stop_counting_{false};
  Tally tally_;
  uint64_t inputs_written_ = 0;
  Clock::time_point started_;
  Clock::time_point shown_;
  bool progress_shown_ = false;
};

}  // namespace

int RunScanCommand(std::span<const std::string> args, const ScanHost& host) {
  ScanOptions options;
  try {
    options = ParseScanOptions(args);
  } catch (const ScanOptionError& error) {
    host.err << "zelvanic: " << error.what() << "\nTry 'zelvanic --help' for the options.\n";
    return ScanBadOptions;
  }
  if (options.boot) {
    // Each job makes a new machine now and then (see boot_check); without a
    // fixed threshold the allocator keeps the old machine's megabytes in the
    // job's arena instead of giving them back, and memory grows with the
    // number of jobs more than it must.
    ::mallopt(M_MMAP_THRESHOLD, MmapThresholdBytes);
  }
  return ScanRun(options, host).Run();
}

}  // namespace zv::scan
