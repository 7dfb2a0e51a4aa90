#pragma once

#include <string>
#include <vector>

// The open data of the search results page (View_SearchResults). The page
// is the course results page; the deep links and the course pages build it.
struct SearchUIMessage {
    enum class Kind { SearchWord = 0, AreaUuid = 1, CourseLabUUIDs = 2, History = 3, Collect = 4 };

    Kind SearchType = Kind::SearchWord;
    std::string Title;
    std::string WordOrID;
    std::vector<std::string> CourseLabUUID;
    bool ShowViewAllCourseBtn = false;

    SearchUIMessage() = default;
    // Favourites get the localised title "collect", history "history"; any
    // other kind leaves the message empty.
    explicit SearchUIMessage(Kind type);
    SearchUIMessage(Kind type, std::string title, std::string wordOrIDs, std::vector<std::string> uuids,
                    bool showViewAllCourseBtn)
        : SearchType(type),
          Title(std::move(title)),
          WordOrID(std::move(wordOrIDs)),
          CourseLabUUID(std::move(uuids)),
          ShowViewAllCourseBtn(showViewAllCourseBtn) {}
};
