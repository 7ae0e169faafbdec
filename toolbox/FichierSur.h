// Whole-file writes that never leave a target half written: the bytes go to a temporary file in
// the target's folder, every write, the flush to disk and the close are checked, and only then is
// the temporary file renamed over the target. On any failure the temporary file is removed and
// the target is left as it was (absent, or with its old bytes).
//
// Public: class FichierSur (Ouvre, Ecrit, Valide, Abandonne, Raison), EcritFichierSur.
//
// A target that exists and is not a regular file (a folder, a device such as /dev/full, a pipe)
// is refused and never touched. A symbolic link is followed: the file it names is replaced. The
// new file keeps the mode of the file it replaces; a new target gets 0666 less the umask.
// Every failure keeps one line naming the target and the system's reason, e.g.
// "cannot write '/tmp/out.bmp': No space left on device".
#pragma once
#include <cstddef>
#include <string>

class FichierSur {
 public:
  FichierSur() = default;
  /// Removes the temporary file when Valide was not reached.
  ~FichierSur();
  FichierSur(const FichierSur&) = delete;
  FichierSur& operator=(const FichierSur&) = delete;

  /// Creates the temporary file beside `chemin`. False (with Raison set) when the target is not a
  /// regular file or the folder does not take a new file.
  bool Ouvre(const std::string& chemin);
  /// Appends `taille` bytes; false on the first write that fails (later calls then do nothing).
  bool Ecrit(const void* octets, size_t taille);
  /// Flushes the bytes to disk, closes, and renames the temporary file over the target.
  /// False when any step, or any earlier write, failed; the target is then unchanged.
  bool Valide();
  /// Removes the temporary file; the target is unchanged. Harmless when nothing is open.
  void Abandonne();

  /// The last failure: "cannot write '<target>': <reason>"; "" when nothing failed.
  const std::string& Raison() const { return raison_; }

 private:
  bool Echoue(const char* raisonSysteme);

  std::string cible_;      // the file replaced, symbolic links resolved
  std::string nomDonne_;   // the target as the caller named it, for messages
  std::string temporaire_;
  int descripteur_ = -1;
  bool echec_ = false;
  std::string raison_;
};

/// Writes `octets` as the whole new content of `chemin` through a FichierSur.
/// \param[out] raison  when not null, receives FichierSur::Raison() on failure ("" on success).
/// \return true when the target holds exactly `octets`; false leaves it as it was.
bool EcritFichierSur(const std::string& chemin, const std::string& octets, std::string* raison = nullptr);
