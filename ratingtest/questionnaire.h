// The rating questionnaire: five yes/no questions about a game, one per screen, then the
// rating for the number of Yes answers.
//
// Screens (rows from 1; the title is centred for 80 columns):
//   question: 1 title, 2 question, 3 "(X) Yes", 4 "( ) No" (the mark in column 2)
//   result:   1 title, 2 rating line, 3 "PRESS ANY KEY TO CONTINUE..."
// Keys: "8" and "2" move the mark to the other option, Enter (13, or 10) answers with the
// marked one. Every other key is taken and ignored. Keys typed ahead are taken one per pass,
// also across questions; the program never empties the keyboard buffer.
#pragma once

#include <array>
#include <string_view>

namespace vorn {

namespace ratingtest {

inline constexpr std::string_view kTitleLine = "                               VORN RATING TEST";
inline constexpr std::array<std::string_view, 5> kQuestions = {
    "Is there fighting in your game?",
    "Is there blood or in your game?",
    "Is there an odd, strange or whimsical storyline in your game?",
    "Is there profane language in your game?",
    "Is there 'mature content' in your game?",
};
inline constexpr std::string_view kYesOption = "(X) Yes";
inline constexpr std::string_view kNoOption = "( ) No";
inline constexpr std::string_view kClosingPrompt = "PRESS ANY KEY TO CONTINUE...";

// The rating line for each total of Yes answers, 0 to 5.
inline constexpr std::array<std::string_view, 6> kRatingLines = {
    "GAME IS RATED: G FOR GAY",
    "GAME IS RATED: G FOR GAY",
    "GAME IS RATED: B FOR BLAND",
    "GAME IS RATED: A FOR AWESOME",
    "GAME IS RATED: F FOR FRICKEN AWESOME",
    "GAME IS RATED: F FOR FRICKEN AWESOME",
};

// What the run has stored so far: one answer per question (1 Yes, 0 No; -1 while not yet
// answered) and, once all five are in, their total.
struct RatingRecord {
  std::array<int, 5> answers = {-1, -1, -1, -1, -1};
  int total = -1;
};

// The whole program on the console: clears the screen, asks the five questions, writes the
// rating, waits for a key and ends the program with status 0. Fills `record` as it goes.
[[noreturn]] void RunRatingTest(RatingRecord& record);

}  // namespace ratingtest

}  // namespace vorn
