#include "files/filepaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const auto slash = path.find_last_of('/');
  const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart) return path + ext;
  return path.substr(0, dot) + ext;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

namespace {

std::optional<std::string> ReadStream(std::ifstream& in) {
  std::string content;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    content.resize(static_cast<std::size_t>(size));
    in.read(content.data(), size);
    content.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whatever is left (a file that grew, or one whose size was not known).
  content.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

std::string NotAFileReason(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return std::strerror(errno);
  // A regular file that still failed: not readable to this user, or its
  // reading fails part way (a file such as /proc/self/mem).
  if (S_ISREG(s.st_mode))
    return access(path.c_str(), R_OK) != 0 ? std::strerror(errno) : "reading it fails (an input/output error)";
  if (S_ISDIR(s.st_mode)) return "is a folder, not a file";
  if (S_ISFIFO(s.st_mode)) return "is a named pipe, not a file";
  if (S_ISSOCK(s.st_mode)) return "is a socket, not a file";
  return "is a device, not a file";
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  // Only a regular file: a pipe would block the reading for ever and a
  // device such as /dev/zero never ends.
  struct stat s {};
  if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // A read error (a file such as /proc/self/mem) is thrown by the stream
  // buffer itself, whatever the stream's exception mask: it is a file that
  // cannot be read, like one that cannot be opened.
  try {
    return ReadStream(in);
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

namespace {

// bytes in a new file beside path, under a temporary name, with the mode
// the file replaced had; temp names it. False with error filled.
bool WriteBeside(const std::string& path, const std::string& bytes, std::string* error,
                 bool syncToDisk, std::string& temp) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (fs::exists(status)) {
    // A link is replaced, never followed out of its folder.
    if (!fs::is_regular_file(status) && !fs::is_symlink(status)) return Fail(error, "not a file");
    if (access(path.c_str(), W_OK) != 0 && !fs::is_symlink(status))
      return Fail(error, std::strerror(errno));
    // A file marked read-only stays as it is, also for a user whom the
    // system would let write it.
    if (!fs::is_symlink(status) &&
        (status.permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write)) == fs::perms::none)
      return Fail(error, "the file is read-only");
  }
  // A unique name in the same folder, so that the rename stays on one file system.
  temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(error, std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      close(fd);
      unlink(temp.c_str());
      return Fail(error, reason);
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private: keep the mode of the file replaced, or
  // give a new one the usual permissions.
  struct stat old {};
  if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    fchmod(fd, old.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if ((syncToDisk && fsync(fd) != 0) || close(fd) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temp.c_str());
    return Fail(error, reason);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error,
                         bool syncToDisk) {
  std::string temp;
  if (!WriteBeside(path, bytes, error, syncToDisk, temp)) return false;
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    unlink(temp.c_str());
    return Fail(error, reason);
  }
  return true;
}

bool WriteFilesTogether(const std::vector<std::pair<std::string, std::string>>& files,
                        std::string* error) {
  std::vector<std::string> temps;
  for (const auto& [path, bytes] : files) {
    std::string temp, why;
    if (!WriteBeside(path, bytes, &why, false, temp)) {
      for (const auto& t : temps) unlink(t.c_str());
      return Fail(error, "\"" + path + "\" could not be written: " + why +
                             "; none of the files was replaced, each is kept as it was");
    }
    temps.push_back(temp);
  }
  // All written: the renames, each of which only fails on a folder gone.
  for (std::size_t i = 0; i < files.size(); ++i)
    if (std::rename(temps[i].c_str(), files[i].first.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      std::string kept;
      for (std::size_t k = i; k < files.size(); ++k) {
        unlink(temps[k].c_str());
        kept += (kept.empty() ? "" : ", ") + files[k].first;
      }
      return Fail(error, "\"" + files[i].first + "\" could not be replaced: " + reason +
                             "; the files before it are new, these are kept as they were: " + kept);
    }
  return true;
}
