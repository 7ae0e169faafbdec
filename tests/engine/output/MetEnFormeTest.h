// Short page result files written as text, as the page writer lays them out, and a fixture that
// formats them into a score exchange file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/output/MetEnForme.h"
#include "support/TestSupport.h"
#include "toolbox/Folders.h"

namespace page {

/// A note block. `corps` is the body word ("Noire", "Soupir", ...; "" for none); `lignes` are
/// further tags, one per line ("DivDuree 1", "Accroche 3", "PointeSimple").
inline std::string Note(int32_t id, int mesure, int posMesure, int x, const std::string& corps = "Noire",
                        const std::vector<std::string>& lignes = {}, int interligne = 4) {
  std::string texte = "\n\t \t DebutNote \n\t \t \t Num 1 \n\t \t \t IdNote " + std::to_string(id) + " ";
  if (!corps.empty()) texte += "\n\t \t \t " + corps + " ";
  texte += "\n\t \t \t Interligne " + std::to_string(interligne) + " ";
  for (const std::string& ligne : lignes) texte += "\n\t \t \t " + ligne + " ";
  texte += "\n\t \t \t ProbNote 90 \n\t \t \t PosXY " + std::to_string(x) + " 50 \n\t \t \t Mesure " +
           std::to_string(mesure) + " \n\t \t \t PosMesure " + std::to_string(posMesure) +
           " \n\t \t \t TaillePixInterligne 20 \n\t \t FinNote ";
  return texte;
}

/// A clef block holding the given tag lines ("Type Fa", "DivTemp 304", "NbDiese 2").
inline std::string Clef(const std::vector<std::string>& lignes) {
  std::string texte = "\n\t \t DebutClef ";
  for (const std::string& ligne : lignes) texte += "\n\t \t \t " + ligne + " ";
  return texte + "\n\t \t \t DebutTabAlteration \n\t \t \t FinTabAlteration \n\t \t FinClef ";
}

/// A measure block numbered `numero` with further lines (a clef block, "RepetePrecedente", ...).
inline std::string Mesure(int numero, const std::string& corps = "") {
  return "\n\t \t \t DebutMesure \n\t \t \t \t Mesure " + std::to_string(numero) +
         " \n\t \t \t \t PosXMesure 100 \n\t \t \t \t Taille 12.500 " + corps + "\n\t \t \t FinMesure ";
}

/// A measure table of `nb` plain measures numbered from `premier`, or of the given measure blocks.
inline std::string TabMesures(int nb, int premier = 0) {
  std::string texte = "\n\t \t DebutTabMesure \n\t \t \t NbMesures " + std::to_string(nb) + " ";
  for (int i = 0; i < nb; ++i) texte += Mesure(premier + i);
  return texte + "\n\t \t FinTabMesure ";
}
inline std::string TabMesures(const std::vector<std::string>& mesures) {
  std::string texte = "\n\t \t DebutTabMesure \n\t \t \t NbMesures " + std::to_string(mesures.size()) + " ";
  for (const std::string& mesure : mesures) texte += mesure;
  return texte + "\n\t \t FinTabMesure ";
}

/// One staff record's group: its clef block, its measure table and its notes.
inline std::string Groupe(const std::string& clef, const std::string& tabMesures, const std::string& notes) {
  return "\n\t \t NbNotes 1 " + clef + tabMesures + notes;
}

/// A staff block of staff index `numero` gathering the given groups.
inline std::string Portee(int numero, const std::string& groupes, const std::string& avant = "") {
  return "\n\t DebutPortee \n\t \t NumPortee " + std::to_string(numero) +
         " \n\t \t HauteurPortee 80.000 \n\t \t LigneBasePortee 160.000 " + avant + groupes +
         "\n\t \t Accolade 0 \n\t \t TablatureAssociee 0 \n\t FinPortee ";
}

/// A page block with `nbPortees` staff indices.
inline std::string Page(int nbPortees, const std::string& portees, int largeur = 2000, int hauteur = 3000,
                        int duree = 5) {
  return "\nDebutPage \n\t NomPage \"page.tif\" \n\t Resolution " + std::to_string(largeur) + " " +
         std::to_string(hauteur) + " \n\t DureeTraitement " + std::to_string(duree) + " \n\t NbPortees " +
         std::to_string(nbPortees) + " \n\t RetraitPremierGroupe 30.000 " + portees + "\nFinPage ";
}

/// The whole page result file.
inline std::string Document(const std::string& pages, const std::string& nom = "Sonate") {
  return "\nDebutDocument \n\t NomDocument \"" + nom + "\" " + pages + "\nFinDocument \n";
}

/// A document of one page, one staff, one staff record: opening clef lines, measures, notes.
inline std::string Simple(const std::vector<std::string>& clef, const std::string& tabMesures,
                          const std::string& notes) {
  return Document(Page(1, Portee(1, Groupe(Clef(clef), tabMesures, notes))));
}

}  // namespace page

/// The staves, measures and notes of the score being formatted.
inline const PorteeMiseEnForme& PorteeFormee(int s) { return TabPorteesMiseEnForme(PartitionMiseEnFormeCourante())[s]; }
inline const MesureMiseEnForme& MesureFormee(int s, int m) { return TabMesuresMiseEnForme(PorteeFormee(s))[m]; }
inline const NoteMiseEnForme& NoteFormee(int s, int m, int i) { return TabNotesMiseEnForme(MesureFormee(s, m))[i]; }

/// Durations of the notes of measure m of staff s.
inline std::vector<int32_t> DureesMesure(int s, int m) {
  std::vector<int32_t> durees;
  const MesureMiseEnForme& mesure = MesureFormee(s, m);
  for (int i = 0; i < mesure.nbNotes; ++i) durees.push_back(TabNotesMiseEnForme(mesure)[i].duree);
  return durees;
}

/// Tuplet counts of the notes of measure m of staff s (0 for a note in none).
inline std::vector<int16_t> TupletsMesure(int s, int m) {
  std::vector<int16_t> tuplets;
  const MesureMiseEnForme& mesure = MesureFormee(s, m);
  for (int i = 0; i < mesure.nbNotes; ++i) tuplets.push_back(TabNotesMiseEnForme(mesure)[i].tuplet);
  return tuplets;
}

/// Text of the block from `debut` to `fin` (both included) found after `depuis`; "" when absent.
inline std::string BlocTexte(const std::string& texte, const std::string& debut, const std::string& fin,
                             size_t depuis = 0) {
  const size_t a = texte.find(debut, depuis);
  if (a == std::string::npos) return {};
  const size_t b = texte.find(fin, a);
  if (b == std::string::npos) return {};
  return texte.substr(a, b + fin.size() - a);
}

/// Measure m (from 1) of staff s (from 1) in a score exchange text.
inline std::string MesureSxf(const std::string& sxf, int s, int m) {
  const size_t portee = sxf.find("DebutPortee " + std::to_string(s) + " ");
  if (portee == std::string::npos) return {};
  return BlocTexte(sxf, "DebutMesure " + std::to_string(m) + " ", "FinMesure " + std::to_string(m) + " ", portee);
}

/// Number of non-overlapping occurrences of `partie` in `texte`.
inline size_t Compte(const std::string& texte, const std::string& partie) {
  size_t nb = 0;
  for (size_t a = texte.find(partie); a != std::string::npos; a = texte.find(partie, a + partie.size())) ++nb;
  return nb;
}

/// Writes page result texts into a fresh folder and formats them.
class MiseEnFormeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dossier_ =
        MakeTestFolder(std::string("mise-en-forme-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    resultats_ = JoinPath(dossier_, "doc.sxb");
    sxf_ = JoinPath(dossier_, "doc.sxf");
  }
  void TearDown() override { LibereMiseEnFormeDocument(); }

  /// Formats `texte` as the page result file; the score exchange text in `sxf` (empty when none).
  bool Formate(const std::string& texte, std::string* sxf = nullptr) {
    WriteWholeFile(resultats_, texte);
    const bool ok = MetsEnFormeDocument(resultats_.c_str(), sxf_.c_str());
    if (sxf != nullptr) *sxf = ReadWholeFile(sxf_);
    return ok;
  }
  /// Reads `texte` and runs the steps before the writing.
  bool Prepare(const std::string& texte) {
    WriteWholeFile(resultats_, texte);
    return LitResultatsMiseEnForme(resultats_.c_str()) && CompleteMesuresMiseEnForme() && CalculeDureesMiseEnForme() &&
           CalculeTempsMiseEnForme() && AjusteMesuresMiseEnForme();
  }

  std::string dossier_;
  std::string resultats_;
  std::string sxf_;
};
