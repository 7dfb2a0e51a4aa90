#pragma once

#include <filesystem>

namespace servers {

class BackendServer;

struct CatalogueRoutesOptions {
    // Folder of the course media (one sub-folder per course with media);
    // empty = courses/ under the asset folder ($MORVEXA_ASSETS, else the
    // source tree's assets/).
    std::filesystem::path coursesDir;
};

// The course catalogue under /vask-api/: home areas and banners, course
// lists with label filters, search, sorting and paging, label trees, search
// history, favourites, history, course details, play addresses, usage
// records and the scoring model of a video (getSSIModel: GET answers the
// model itself, POST the envelope around it). Seeded with a few areas,
// labels and courses; one of them is the sample course, whose video files
// and model are read from <coursesDir>/sample (as its course.json manifest
// names them, else found by extension) and served under
// /media/courses/sample/<file> (public, so a video player needs no token).
// A video without a model answers the GET with an empty body and the POST
// with a failure.
//
// Sort codes: 0 date, 1 popularity, 2 duration, 3 calories. isAsc=true
// gives each column's natural order (newest, most popular, shortest,
// fewest calories first), isAsc=false the reverse. Labels of the same
// parent widen a filter (either one), labels of different parents narrow it
// (both). History is what recordClickVideo saw, newest first; favourites
// newest first.
void RegisterCatalogueRoutes(BackendServer& server, CatalogueRoutesOptions options = {});

}  // namespace servers
