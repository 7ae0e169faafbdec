/*
 * Replaces a file's whole content without leaving it half written. Ouvre creates a hidden
 * temporary file beside the target, Ecrit appends to it, and Valide flushes, closes and renames it
 * over the target; they must be called in that order. Any failure goes through Echoue. Echoue
 * keeps only the first reason and sets echec_, so later Ecrit and Valide calls return false at
 * once. It then calls Abandonne to close and delete the temporary file.
 */
#include "toolbox/FichierSur.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

/// Mode of a new file: what open(…, 0666) would give under the process's umask.
mode_t ModeNouveauFichier() {
  // The umask can only be read by setting it, so it is set to 0 and restored at once; with umask
  // 022 the mode is 0644.
  const mode_t masque = umask(0);
  umask(masque);
  return static_cast<mode_t>(0666 & ~masque);
}

/// The folder of `chemin` ("." for a bare name).
std::string DossierDe(const std::string& chemin) {
  const std::filesystem::path dossier = std::filesystem::path(chemin).parent_path();
  return dossier.empty() ? std::string(".") : dossier.string();
}

}  // namespace

FichierSur::~FichierSur() { Abandonne(); }

bool FichierSur::Echoue(const char* raisonSysteme) {
  if (!echec_) raison_ = "cannot write '" + nomDonne_ + "': " + raisonSysteme;
  echec_ = true;
  Abandonne();
  return false;
}

bool FichierSur::Ouvre(const std::string& chemin) {
  Abandonne();
  nomDonne_ = chemin;
  cible_ = chemin;
  echec_ = false;
  raison_.clear();
  if (chemin.empty() || chemin.back() == '/') return Echoue(std::strerror(EISDIR));

  // Follow a symbolic link to the file it names, so that the link itself stays.
  struct stat etat {};
  if (lstat(chemin.c_str(), &etat) == 0 && S_ISLNK(etat.st_mode)) {
    std::error_code erreur;
    const std::filesystem::path vise = std::filesystem::weakly_canonical(chemin, erreur);
    if (!erreur) cible_ = vise.string();
  }
  mode_t mode = ModeNouveauFichier();
  if (stat(cible_.c_str(), &etat) == 0) {
    // Only a regular file is ever replaced: a folder, device or pipe is left alone.
    if (S_ISDIR(etat.st_mode)) return Echoue(std::strerror(EISDIR));
    if (!S_ISREG(etat.st_mode)) return Echoue("not a regular file");
    mode = static_cast<mode_t>(etat.st_mode & 07777);
  } else if (errno != ENOENT) {
    // Any stat failure other than a missing target stops here; a missing target keeps the umask
    // mode chosen above.
    return Echoue(std::strerror(errno));
  }

  // The temporary file lives in the target's folder, so the rename stays on one file system.
  const std::string nom = std::filesystem::path(cible_).filename().string();
  // For "/tmp/out.bmp" the template is "/tmp/.out.bmp.XXXXXX". mkstemp rewrites the six X's in
  // place, hence the writable buffer.
  std::string modele = DossierDe(cible_) + "/." + nom + ".XXXXXX";
  std::vector<char> tampon(modele.begin(), modele.end());
  tampon.push_back('\0');
  descripteur_ = mkstemp(tampon.data());
  if (descripteur_ < 0) return Echoue(std::strerror(errno));
  temporaire_ = tampon.data();
  // mkstemp creates its file readable and writable by the owner only, so the mode chosen above is
  // applied here.
  if (fchmod(descripteur_, mode) != 0) return Echoue(std::strerror(errno));
  return true;
}

bool FichierSur::Ecrit(const void* octets, size_t taille) {
  if (echec_) return false;
  if (descripteur_ < 0) return Echoue(std::strerror(EBADF));
  const char* p = static_cast<const char*>(octets);
  while (taille > 0) {
    // write may store fewer bytes than asked, so the loop resumes after them and retries on EINTR.
    // A zero count is treated as EIO so the loop cannot spin.
    const ssize_t ecrits = write(descripteur_, p, taille);
    if (ecrits < 0) {
      if (errno == EINTR) continue;
      return Echoue(std::strerror(errno));
    }
    if (ecrits == 0) return Echoue(std::strerror(EIO));
    p += ecrits;
    taille -= static_cast<size_t>(ecrits);
  }
  return true;
}

bool FichierSur::Valide() {
  if (echec_) return false;
  if (descripteur_ < 0) return Echoue(std::strerror(EBADF));
  // The bytes reach the disk before the rename, so the target's name never points at data not yet
  // stored.
  if (fsync(descripteur_) != 0) return Echoue(std::strerror(errno));
  const int descripteur = descripteur_;
  // Cleared before close, so the Abandonne that Echoue calls when close fails does not close the
  // descriptor a second time.
  descripteur_ = -1;
  if (close(descripteur) != 0) return Echoue(std::strerror(errno));
  if (std::rename(temporaire_.c_str(), cible_.c_str()) != 0) return Echoue(std::strerror(errno));
  // After the rename the temporary name no longer exists; clearing it keeps the destructor from
  // unlinking that name.
  temporaire_.clear();
  return true;
}

void FichierSur::Abandonne() {
  if (descripteur_ >= 0) {
    close(descripteur_);
    descripteur_ = -1;
  }
  if (!temporaire_.empty()) {
    unlink(temporaire_.c_str());
    temporaire_.clear();
  }
}

bool EcritFichierSur(const std::string& chemin, const std::string& octets, std::string* raison) {
  FichierSur fichier;
  const bool ecrit = fichier.Ouvre(chemin) && fichier.Ecrit(octets.data(), octets.size()) && fichier.Valide();
  // Ouvre clears the reason first, so a successful run passes "".
  if (raison != nullptr) *raison = fichier.Raison();
  return ecrit;
}
