#include "engine/output/Resultat.h"

#include <cstdio>
#include <type_traits>

#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/storage/File.h"
#include "engine/storage/Memory.h"
#include "engine/storage/Messages.h"
#include "toolbox/Alert.h"

namespace {

/// One table a staff record owns: its handle, its count and the size of one element.
struct TablePortee {
  Handle PorteeScan::*table;
  int16_t PorteeScan::*nb;
  size_t tailleElement;
};

/// The tables of a staff record, in the order of the file.
constexpr TablePortee kTablesPortee[] = {
    {&PorteeScan::tabPointLigne, &PorteeScan::nbPointLigne, sizeof(PointLigne)},
    {&PorteeScan::tabNotes, &PorteeScan::nbNotes, sizeof(NoteScan)},
    {&PorteeScan::mesures, &PorteeScan::nbMesures, sizeof(MesureScan)},
    {&PorteeScan::liaisons, &PorteeScan::nbLiaisons, sizeof(LiaisonScan)},
    {&PorteeScan::tabLignesVert, &PorteeScan::nbLignesVerticales, sizeof(LigneVertScan)},
};

static_assert(std::is_trivially_copyable_v<PorteeScan> && std::is_trivially_copyable_v<PointLigne> &&
                  std::is_trivially_copyable_v<NoteScan> && std::is_trivially_copyable_v<MesureScan> &&
                  std::is_trivially_copyable_v<LiaisonScan> && std::is_trivially_copyable_v<LigneVertScan>,
              "the temporary result file holds the records byte for byte");

bool Ecrit(std::FILE* fichier, const void* octets, size_t taille) {
  return taille == 0 || std::fwrite(octets, 1, taille, fichier) == taille;
}

bool Lit(std::FILE* fichier, void* octets, size_t taille) {
  return taille == 0 || std::fread(octets, 1, taille, fichier) == taille;
}

/// Elements of a table that can be written: none without a block, and never more than its block
/// holds, so that the reader finds exactly the count it reads in the record.
int16_t NbElementsEcrits(const PorteeScan& portee, const TablePortee& table) {
  const Handle bloc = portee.*table.table;
  const int16_t nb = portee.*table.nb;
  if (bloc == nullptr || nb <= 0) return 0;
  const size_t place = GetHandleSize(bloc) / table.tailleElement;
  return static_cast<size_t>(nb) > place ? static_cast<int16_t>(place) : nb;
}

/// A staff record (its handles written as null, its counts as written), then its tables.
bool EcritPortee(std::FILE* fichier, const PorteeScan& portee) {
  PorteeScan copie = portee;
  for (const TablePortee& table : kTablesPortee) {
    copie.*table.nb = NbElementsEcrits(portee, table);
    copie.*table.table = nullptr;
  }
  bool ok = Ecrit(fichier, &copie, sizeof copie);
  for (const TablePortee& table : kTablesPortee) {
    const size_t taille = static_cast<size_t>(copie.*table.nb) * table.tailleElement;
    if (ok && taille > 0) ok = Ecrit(fichier, *(portee.*table.table), taille);
  }
  return ok;
}

bool EcritResultat(std::FILE* fichier, const PageScan& page) {
  const PorteeScan* portees = TabPortees(page);
  const int16_t nbPortees = portees != nullptr && page.nbPortees > 0 ? page.nbPortees : 0;
  bool ok = Ecrit(fichier, &nbPortees, sizeof nbPortees);
  for (int16_t s = 0; ok && s < nbPortees; ++s) ok = EcritPortee(fichier, portees[s]);
  return ok && std::fflush(fichier) == 0;
}

/// Reads a staff record into `portee` (cleared, owning nothing) and allocates and reads its tables.
/// The handles found in the file are never used. On failure `portee` owns only the tables it
/// allocated, which LiberePorteeScan releases.
bool LitPortee(std::FILE* fichier, PorteeScan& portee) {
  PorteeScan lue;
  if (!Lit(fichier, &lue, sizeof lue)) return false;
  for (const TablePortee& table : kTablesPortee) lue.*table.table = nullptr;
  portee = lue;
  for (const TablePortee& table : kTablesPortee) {
    const int16_t nb = portee.*table.nb;
    if (nb < 0) return false;
    if (nb == 0) continue;
    const size_t taille = static_cast<size_t>(nb) * table.tailleElement;
    portee.*table.table = NewHandleClear(taille);
    if (portee.*table.table == nullptr || !Lit(fichier, *(portee.*table.table), taille)) return false;
  }
  return true;
}

/// Reads the staff records of `page` (which owns nothing) from the start of `fichier`.
/// On failure the staves read so far stay in `page` for the caller to release.
bool LitResultat(std::FILE* fichier, PageScan& page) {
  if (std::fseek(fichier, 0, SEEK_SET) != 0) return false;
  std::clearerr(fichier);
  int16_t nbPortees = 0;
  if (!Lit(fichier, &nbPortees, sizeof nbPortees) || nbPortees < 0) return false;
  if (nbPortees == 0) return true;
  page.tabPortees = NewHandleClear(static_cast<size_t>(nbPortees) * sizeof(PorteeScan));
  if (page.tabPortees == nullptr) return false;
  page.nbPortees = nbPortees;
  PorteeScan* portees = TabPortees(page);
  for (int16_t s = 0; s < nbPortees; ++s) {
    if (!LitPortee(fichier, portees[s])) return false;
  }
  return true;
}

bool PageExiste(int16_t indexPage) {
  return listeFichiers.tabFichiers != nullptr && indexPage >= 0 && indexPage < listeFichiers.nbFichiers;
}

}  // namespace

void SauveFichierTemporaireResultat(int16_t indexPage) {
  if (!PageExiste(indexPage)) {
    Collapse("SauveFichierTemporaireResultat: page %d of %d", indexPage, listeFichiers.nbFichiers);
    return;
  }
  FichierScan& entree = EntreeFichierScan(indexPage);
  EffaceFichierTemporaire(entree.fresultat);
  entree.fresultat = nullptr;
  std::FILE* fichier = CreeFichierTemporaire();
  if (fichier == nullptr) return;
  if (!EcritResultat(fichier, pageScan)) {
    Alerte(TexteMessage(MSG_ECRITURE_FICHIER), NomFichierTemporaire(fichier).c_str());
    EffaceFichierTemporaire(fichier);
    return;
  }
  entree.fresultat = fichier;
  // The positions of the result are pixels of the page as recognised: the factor of a page reduced
  // for recognition goes with them.
  entree.echelleResultat = pageScan.echelleImage;
}

void ChargeFichierTemporaireResultat(int16_t indexPage) {
  LibereResultatPageScan(pageScan);
  pageScan = PageScan{};
  if (!PageExiste(indexPage)) return;
  std::FILE* fichier = EntreeFichierScan(indexPage).fresultat;
  if (fichier == nullptr) return;
  pageScan.echelleImage = EntreeFichierScan(indexPage).echelleResultat;
  if (!LitResultat(fichier, pageScan)) LiberePorteesScan(pageScan);
}
