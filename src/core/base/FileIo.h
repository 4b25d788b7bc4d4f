// Whole-file reads and atomic whole-file writes.
#pragma once

#include <string>
#include <vector>

// Reads the whole file into bytes. Returns false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Writes bytes to a temporary file beside path (path + TempFileSuffix()),
// flushes it to the disk and renames it into place, then flushes the folder,
// so a crash, a power cut or a full disk never leaves a half-written file.
// Returns false (and leaves the old file untouched) on failure; error receives
// the reason.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// As WriteFileAtomic, without flushing anything to the disk: for a file that
// is of no use after a crash, or whose content is made durable by the step
// that takes it over (a download that is normalised and then stored).
bool WriteFileReplacing(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// A file written piece by piece with the guarantees of WriteFileAtomic: the
// pieces go to the temporary file beside path, and only Commit (flush to the
// disk, rename, flush the folder) puts them in place. A writer destroyed
// without Commit, or one whose write failed, removes its temporary file and
// leaves the old file untouched.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything failed (the reason is in Error()).
  bool Write(const char* data, size_t size);
  // Renames the file into place; durable: flushed to the disk first and the
  // folder after (without, as WriteFileReplacing).
  bool Commit(bool durable = true);
  const std::string& Error() const { return error_; }

 private:
  bool WriteOut(const char* data, size_t size);
  bool Flush();
  void Abandon();

  std::string path_, tmp_, error_;
  std::string buffer_;
  int fd_ = -1;
  bool failed_ = false;
};

// How many writes (WriteFileAtomic, RenameFileDurably) have worked so far in
// this program: a failure reported once is worth reporting again only after a
// write has worked since.
unsigned long SuccessfulWriteCount();

// ".tmp~" + this program's process number: the ending of the temporary files
// WriteFileAtomic writes.
std::string TempFileSuffix();

// Renames from to to (replacing it) once from is flushed to the disk, and
// flushes the folder of to afterwards. False with error on failure.
bool RenameFileDurably(const std::string& from, const std::string& to, std::string* error = nullptr);

// Removes, in folder (not below it), what writes cut short by a crash leave:
// temporary files "*.tmp~PID" whose process no longer runs, and, when
// downloadSuffix is not empty, downloads named "*<downloadSuffix>" (".xml_"
// for feeds, ".ico_" for site icons; call that only while no download of this
// data folder can run). Returns the paths removed.
std::vector<std::string> RemoveLeftoverFiles(const std::string& folder, const std::string& downloadSuffix = "");

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
bool RemoveFile(const std::string& path);
