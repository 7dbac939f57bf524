#pragma once
// The numbers of the message table's texts about contact files.

namespace velmor::msg {

inline constexpr int kImportMenu = 33100;
inline constexpr int kExportMenu = 33101;
inline constexpr int kNameTooLong = 33102;
inline constexpr int kNotCp1252 = 33103;
inline constexpr int kEmptyName = 33104;
inline constexpr int kControlChar = 33105;
inline constexpr int kUnclosedQuote = 33106;
inline constexpr int kTextAfterQuote = 33107;
inline constexpr int kNoNameColumn = 33108;
inline constexpr int kCardNotEnded = 33109;
inline constexpr int kLineWithoutColon = 33110;
inline constexpr int kLineOutsideCard = 33111;
inline constexpr int kNotUtf8 = 33113;
inline constexpr int kCannotOpen = 33120;
inline constexpr int kFileTooLarge = 33121;
inline constexpr int kUnknownFormat = 33122;
inline constexpr int kCannotWrite = 33123;
inline constexpr int kLineProblem = 33124;
inline constexpr int kFileSummary = 33125;
inline constexpr int kExistingNames = 33126;
inline constexpr int kImported = 33127;
inline constexpr int kExported = 33128;
inline constexpr int kCanceled = 33129;
// The answer to the import's COMMIT was lost: %1 the server's reason.
inline constexpr int kCommitAnswerLost = 33176;
inline constexpr int kServerFailed = 33130;
inline constexpr int kNothingImported = 33131;
inline constexpr int kMixedEncoding = 33132;
inline constexpr int kCliGiveEncoding = 33133;
inline constexpr int kImportTitle = 33140;
inline constexpr int kExportTitle = 33141;
inline constexpr int kImportButton = 33142;
inline constexpr int kImportRestButton = 33143;
inline constexpr int kSkipExistingBox = 33144;
inline constexpr int kProblemsHeading = 33145;
inline constexpr int kImporting = 33146;
inline constexpr int kExporting = 33147;
inline constexpr int kCancelButton = 33148;
inline constexpr int kCsvFilter = 33149;
inline constexpr int kVCardFilter = 33150;
inline constexpr int kAllContactFilter = 33151;
inline constexpr int kNothingToImport = 33152;
inline constexpr int kReadAsCp1252 = 33153;
inline constexpr int kReplaceFile = 33154;
inline constexpr int kCliHelp = 33160;
inline constexpr int kCliBadUse = 33161;
inline constexpr int kCliUnknownOption = 33162;
inline constexpr int kCliMissingFile = 33163;
inline constexpr int kCliOneCommand = 33164;
inline constexpr int kCliNoConfiguration = 33165;
inline constexpr int kCliCannotConnect = 33166;
inline constexpr int kCliWithoutImport = 33167;
inline constexpr int kCliUnknownEncoding = 33168;
// A property or cell too long for the details table: %1 its kind, %2 its bytes, %3 the most.
inline constexpr int kDetailTooLong = 33650;
// The details table is missing: %1 details of the imported contacts were not kept.
inline constexpr int kDetailsNotKept = 33651;
// The CSV header names no column that holds the name: %1 the file, %2 its columns.
inline constexpr int kCliNeedsMap = 33652;
// --map: %1 the target that is neither "Nome" nor a detail kind.
inline constexpr int kMapUnknownTarget = 33653;
// --map: %1 the column the file does not have.
inline constexpr int kMapUnknownColumn = 33654;
// --map: %1 the part that is not "target=column".
inline constexpr int kMapBadPart = 33655;
// The mapping step: its title, its text, the choice that ignores a column, the name.
inline constexpr int kMappingTitle = 33656;
inline constexpr int kMappingText = 33657;
inline constexpr int kMappingIgnore = 33658;
inline constexpr int kMappingName = 33659;
// Columns the command line left out: %1 their titles.
inline constexpr int kColumnsIgnored = 33660;
// The mapping chosen gives no column for the name.
inline constexpr int kMappingNoName = 33661;
// The mapping step's choice that keeps what the column's title says.
inline constexpr int kMappingAsTitled = 33662;

}  // namespace velmor::msg
