/*
 * Saves a screen as three files under one stem, text, attributes and picture, by rendering each
 * form in memory and writing it into the folder the constructor made.
 */
#include "platform/frontend/screen_dump.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/frontend/screen_picture.h"
#include "platform/frontend/screen_text.h"

namespace zv::frontend {
namespace {

void WriteFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  // Closing flushes the buffer, so a full disk may show only now; the test after it covers a
  // failed open, write or close.
  out.close();
  if (!out) throw std::runtime_error("cannot write the screen dump " + path.string());
}

}  // namespace

ScreenDumper::ScreenDumper(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::filesystem::create_directories(folder_);
}

void ScreenDumper::WriteNext(const pc::ScreenView& screen) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04d", written_ + 1);
  Write(stem, screen);
  // Counted only after all three writes succeed, so a throw leaves the number to be used again.
  ++written_;
}

void ScreenDumper::WriteFinal(const pc::ScreenView& screen) { Write("final", screen); }

void ScreenDumper::Write(const std::string& stem, const pc::ScreenView& screen) const {
  WriteFile(folder_ / (stem + ".txt"), ScreenText(screen));
  WriteFile(folder_ / (stem + ".attr"), ScreenAttributes(screen));
  WritePng(folder_ / (stem + ".png"), RenderScreen(screen));
}

}  // namespace zv::frontend
