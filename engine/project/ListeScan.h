// The scan project in memory: the document record `listeFichiers` with its page list, each page an
// image file with its own preparation settings.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>

#include "engine/records/ListeFichiers.h"
#include "engine/storage/Offscreen.h"

/// A new page list entry: a copy of the last page's settings when the list has pages, otherwise
/// the settings of a first page; in both cases automatic inversion, no cache, result, thumbnail or
/// command areas, thumbnail height 16 and the quality not computed.
FichierScan RazFichierListeScan();

/// Makes page `index` current: releases the current page bitmap, prepares the page (`rechargeForcee`
/// drops its cache first), stores it as offscreenGeneral and loads the page's last result.
/// \return true when the page bitmap is available; false (and numPage -1) outside the list.
bool ChangeScanCourantListe(int16_t index, bool rechargeForcee);

/// Adds the image file `nom` of folder `chemin` as a page and makes it current; when a page of the
/// same folder and file name (letter case aside) exists, makes that page current instead. The caller marks the
/// project modified. \return true when the page's bitmap is available.
bool AjoutePageListeFichierScan(int16_t volume, int32_t dossier, const char* chemin, const char* nom);

/// Empties the project: releases every page's thumbnail, cache file, result file and command
/// areas, the page list and the current page bitmap, and resets the record and its parameters.
void LibereListeFichierScan();


/// Full path of the project's score exchange file: the output folder and the project name with
/// the extension "sxf".
std::string GetSxfFilepath();

/// Width of the thumbnails of the page list view (0: no thumbnails are made).
void FixeLargeurIcones(int16_t largeur);
int16_t LargeurIcones();
