// Whole-file writes through a temporary file: the target is replaced only once everything is
// written, and left as it was on any failure.
#include "toolbox/FichierSur.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/Folders.h"
#include "toolbox/Surface.h"

namespace {

/// Names in `dossier`, sorted.
std::vector<std::string> Contenu(const std::string& dossier) {
  std::vector<std::string> noms;
  for (const auto& entree : std::filesystem::directory_iterator(dossier)) noms.push_back(entree.path().filename());
  std::sort(noms.begin(), noms.end());
  return noms;
}

TEST(FichierSur, ReplacesTheTargetWholeKeepingItsModeAndLeavesNoTemporaryFile) {
  const std::string dossier = MakeTestFolder("sur-remplace");
  const std::string cible = JoinPath(dossier, "page.bmp");
  ASSERT_TRUE(WriteWholeFile(cible, "old bytes"));
  ASSERT_EQ(chmod(cible.c_str(), 0640), 0);

  std::string raison = "unset";
  EXPECT_TRUE(EcritFichierSur(cible, std::string("new\0bytes", 9), &raison));
  EXPECT_EQ(raison, "");
  EXPECT_EQ(ReadWholeFile(cible), std::string("new\0bytes", 9));
  struct stat etat {};
  ASSERT_EQ(stat(cible.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0640u);
  EXPECT_EQ(Contenu(dossier), std::vector<std::string>{"page.bmp"});

  // A new file in the same folder; an abandoned write leaves nothing behind.
  EXPECT_TRUE(EcritFichierSur(JoinPath(dossier, "new.bmp"), ""));
  {
    FichierSur abandonne;
    ASSERT_TRUE(abandonne.Ouvre(JoinPath(dossier, "never.bmp")));
    ASSERT_TRUE(abandonne.Ecrit("abc", 3));
  }
  EXPECT_EQ(Contenu(dossier), (std::vector<std::string>{"new.bmp", "page.bmp"}));
}

TEST(FichierSur, ALinkKeepsPointingAtTheReplacedFile) {
  const std::string dossier = MakeTestFolder("sur-lien");
  const std::string vrai = JoinPath(dossier, "real.bmp");
  const std::string lien = JoinPath(dossier, "link.bmp");
  ASSERT_TRUE(WriteWholeFile(vrai, "old"));
  ASSERT_EQ(symlink(vrai.c_str(), lien.c_str()), 0);
  EXPECT_TRUE(EcritFichierSur(lien, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(lien));
  EXPECT_EQ(ReadWholeFile(vrai), "new");
}

// Targets that are refused before anything is written; each is still there afterwards.
struct CasRefus {
  const char* nom;
  std::string cible;   // DIR stands for a fresh folder of the test
  const char* raison;  // the system's reason at the end of the message
};

void PrintTo(const CasRefus& cas, std::ostream* os) { *os << cas.nom; }

class FichierSurRefusTest : public ::testing::TestWithParam<CasRefus> {};

TEST_P(FichierSurRefusTest, LeavesTheTargetAlone) {
  std::string cible = GetParam().cible;
  const std::string dossier = MakeTestFolder(std::string("sur-refus-") + GetParam().nom);
  if (cible.rfind("DIR", 0) == 0) cible.replace(0, 3, dossier);
  struct stat avant {};
  const bool existait = stat(cible.c_str(), &avant) == 0;

  std::string raison;
  EXPECT_FALSE(EcritFichierSur(cible, std::string(4096, 'x'), &raison));
  EXPECT_EQ(raison, "cannot write '" + cible + "': " + GetParam().raison);

  if (existait) {
    struct stat apres {};
    ASSERT_EQ(stat(cible.c_str(), &apres), 0) << cible << " was removed";
    EXPECT_EQ(apres.st_mode, avant.st_mode);
    EXPECT_EQ(apres.st_rdev, avant.st_rdev);
  }
  EXPECT_TRUE(Contenu(dossier).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cibles, FichierSurRefusTest,
    ::testing::Values(CasRefus{"Device", "/dev/full", "not a regular file"},
                      CasRefus{"Folder", "DIR", "Is a directory"},
                      CasRefus{"FolderWithSlash", "DIR/", "Is a directory"},
                      CasRefus{"MissingFolder", "DIR/missing/page.bmp", "No such file or directory"}),
    [](const ::testing::TestParamInfo<CasRefus>& info) { return std::string(info.param.nom); });

// A write that fails half way (the file size limit of the process, as on a full disk) leaves the
// old target byte for byte and no temporary file. Run in a child so the limit ends with it.
TEST(FichierSur, AFailedWriteKeepsTheOldTarget) {
  const std::string dossier = MakeTestFolder("sur-limite");
  const std::string cible = JoinPath(dossier, "page.bmp");
  const std::string ancien = "the old page, which must survive";
  ASSERT_TRUE(WriteWholeFile(cible, ancien));

  const pid_t enfant = fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(10);
    std::string raison;
    if (EcritFichierSur(cible, std::string(64 * 1024, 'n'), &raison)) _exit(11);
    _exit(raison == "cannot write '" + cible + "': File too large" ? 0 : 12);
  }
  int statut = 0;
  ASSERT_EQ(waitpid(enfant, &statut, 0), enfant);
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 0) << "10: no limit, 11: the write succeeded, 12: another reason";
  EXPECT_EQ(ReadWholeFile(cible), ancien);
  EXPECT_EQ(Contenu(dossier), std::vector<std::string>{"page.bmp"});
}

TEST(FichierSur, TheBmpWriterGoesThroughIt) {
  Surface* surface = NewSurface(4, 2, 8);
  ASSERT_NE(surface, nullptr);
  EraseSurface(*surface, 0);
  std::string raison;
  EXPECT_FALSE(WriteBmp8("/dev/full", *surface, false, &raison));
  DisposeSurface(surface);
  EXPECT_EQ(raison, "cannot write '/dev/full': not a regular file");
  struct stat etat {};
  EXPECT_EQ(stat("/dev/full", &etat), 0);
  EXPECT_TRUE(S_ISCHR(etat.st_mode));
}

}  // namespace
