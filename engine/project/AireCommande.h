// Command areas of the pages: the user's rectangles that erase part of a page or force a character.
// An area belongs to its page list entry (a block of 14-byte records, see ListeFichiers.h); it is
// written with the project, painted into the page bitmap before recognition and turned into a
// forced-character area of the page record that the candidate build obeys.
//
// The scan view draws the areas and owns the mouse; its handler calls the editing functions here
// (locate, add, delete, move or resize), which keep the undo copy of the project before each change
// and mark the project modified. The command line calls the same functions.
//
// Public functions:
//   areas of an entry:  NombreAiresCommande, TabAiresCommande, AjouteAireCommande, DeleteAiresCommande,
//                       RetireAireCommande, IsAireCommandeValide
//   current page:       IsCommandeAltereOffscreen, AppliqueAireCommandes, RempliAiresCaractereForce,
//                       LocaliseAireCommande
//   editing:            AjouteAireCommandeCourante, DeleteAireCommande, DeplaceAireCommande,
//                       DoClickAireCommande
//   project file:       WriteCommandes, ReadCommande
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/records/ListeFichiers.h"
#include "toolbox/Types.h"

/// Edges found by a hit test, added together for corners.
enum PositionAire : int16_t {
  POS_AIRE_NONE = 0,
  POS_AIRE_LEFT = 1,
  POS_AIRE_RIGHT = 2,
  POS_AIRE_TOP = 4,
  POS_AIRE_BOTTOM = 8,
  POS_AIRE_LEFT_TOP = 5,
  POS_AIRE_LEFT_BOTTOM = 9,
  POS_AIRE_RIGHT_TOP = 6,
  POS_AIRE_RIGHT_BOTTOM = 10,
};

/// What a click of the command-area tool does.
enum ModeAireCommande : int16_t {
  MODE_AJOUTE = 0,
  MODE_SUPPRIME = 1,
  MODE_DEPLACE = 2,
  MODE_AUSLASSEN = 3,
};

/// Distance in pixels within which a point hits an area and its edges.
inline constexpr int16_t kMargeAireCommande = 8;
/// Smallest width and height of a moved or resized area.
inline constexpr int16_t kCoteMinimalAire = 8;
/// A character area paints the page black unless both its sides are below this.
inline constexpr int16_t kCoteMinimalPeint = 9;
/// Kind of the undo copy kept before a command-area change.
inline constexpr uint8_t kPreserveAiresCommande = 1;

/// Number of command areas of a page list entry (its block size over 14).
int16_t NombreAiresCommande(const FichierScan& entree);
/// The areas of `entree`, or null when it has none.
AireCommande* TabAiresCommande(const FichierScan& entree);
/// True when the command is one of CMD_NONE, CMD_ERASE, CMD_CARACTERE and, for a character area,
/// the parameter is a 16-bit character code.
bool IsAireCommandeValide(const AireCommande& aire);
/// Appends `aire` to the areas of `entree` (the block is made when absent). False when the area
/// is not valid, the page holds 32767 areas already or memory runs out; nothing changes then.
bool AjouteAireCommande(FichierScan& entree, const AireCommande& aire);
/// Removes area `index` of `entree`: the following records move down one place and the block
/// shrinks by 14 bytes (the only area leaves an empty block). False outside the array.
bool RetireAireCommande(FichierScan& entree, int16_t index);
/// Releases the areas of `entree`.
void DeleteAiresCommande(FichierScan& entree);

/// True when a page bitmap exists and an area of the current page erases or forces a character.
bool IsCommandeAltereOffscreen();
/// Paints the current page's areas into its page bitmap in array order, each clipped to the
/// bitmap and brought to its pixels when recognition reduced the page (pageScan.echelleImage): an erase area white, a character area black unless both its sides are below 9 pixels.
/// Empty and inverted rectangles are skipped. The stored areas are unchanged.
void AppliqueAireCommandes();
/// Makes the page record's forced-character areas those of the current page: one per character
/// area with a rectangle that is not empty, in array order, in the pixels of the page being
/// recognised (pageScan.echelleImage). The candidate build then gives a
/// shape that meets such an area its character with the forced probability (32000).
/// \return false when the table could not grow (the areas found so far stay).
bool RempliAiresCaractereForce();

/// The first area of the current page whose rectangle, grown by 8 pixels on every side, contains
/// `point` (page coordinates). `bords` gets POS_AIRE_LEFT when the point is less than 8 pixels
/// from the left side, and likewise for the other sides, added together.
bool LocaliseAireCommande(Point point, int16_t* index, int16_t* bords);

/// Adds an area to the current page: the rectangle spanned by two corners (in any order), with
/// the command and parameter of the tool. Keeps the undo copy first and marks the project modified.
/// False without a current page, for an empty rectangle or an invalid command.
bool AjouteAireCommandeCourante(Point coin1, Point coin2, int16_t commande, int32_t param);
/// Deletes area `index` of the current page after keeping the undo copy; the project is marked
/// modified. An index outside the array shows "DeleteAireCommande : bad index" and changes nothing.
bool DeleteAireCommande(int16_t index);
/// Moves the edges named by `bords` of area `index` of the current page by (dv, dh), or the whole
/// area when `bords` is POS_AIRE_NONE, then holds its width and height at 8 pixels at least. No
/// undo copy is kept here: a drag keeps one when it starts. False outside the array.
bool DeplaceAireCommande(int16_t index, int16_t bords, int16_t dv, int16_t dh);

/// The mouse of the scan view while the command-area tool is down: `suitSouris` gives the mouse
/// point (page coordinates) and returns true while the button is held; `redessine` is called after
/// each movement of an area. MODE_AJOUTE drags a new area with the tool's command and parameter,
/// MODE_SUPPRIME deletes the area under the point, MODE_DEPLACE moves the area (or the edges)
/// under the point while the button is held. MODE_AUSLASSEN does nothing.
/// \return true when an area changed.
bool DoClickAireCommande(Point point, int16_t mode, int16_t commande, int32_t param,
                         const std::function<bool(Point& souris)>& suitSouris,
                         const std::function<void()>& redessine = {});

/// Writes the areas of `entree` as blocks of the current tagged file, in array order. A page
/// without areas writes nothing. \return false at the first failed write.
bool WriteCommandes(const FichierScan& entree);
/// Reads one area block of the current tagged file (after "DebutAireCommande") up to
/// "FinAireCommande" and appends it to `entree`. "Aire", "Commande" and "CommandeParam" set the
/// new record; other lines are skipped. An area cut by the end of the file keeps what was read.
/// \return "" when the area was appended; otherwise why it was not (an unknown command, a character
///         code outside 16 bits, no memory); the block is read all the same.
std::string ReadCommande(FichierScan& entree);
