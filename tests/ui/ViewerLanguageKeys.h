#pragma once
// The keys the viewer's windows translate, for the tests that run them under
// a language file giving every key a text of its own.

namespace {

// The one key no language file can hold (an XML element name has no blank).
[[maybe_unused]] constexpr const char* kUntranslatableKey = "Invalid_DICOM_file_ parameters";

// The keys the viewer's windows translate. A key asked for that is missing
// here fails the test: the language files must be extended with it.
[[maybe_unused]] const char* const kKeys[] = {
    "Close", "Minimize", "Maximize", "Help", "Topics", "About", "Ok", "Yes", "No", "Kaliport_OrveNIX_is_starting",
    "Would_You_like_to_continue", "Select_Patient", "One", "two_screens", "Image_Matrix", "Link", "MPR_Algorithm",
    "Stack_Navigator", "Pan", "Measurement", "WindowLevel", "Zoom", "Magnifier", "Rotation", "Localizer", "Invert",
    "Synchronize", "Reset", "Cinema", "Save_to_Clipboard", "Save_to_File", "Lung_CAD_objects", "MPR_Algotithm",
    "Single_Screen", "Dual_Screen_Horizontal", "Dual_Screen_Vertical", "StatusBar", "of", "max", "Move", "Line",
    "Angle", "Pixel_Value", "Ellipse", "Delete", "Clear_Active", "Clear_All", "Window_Level", "Rotate_on_180",
    "Rotate_on_-90", "Rotate_on_90", "Flip_Horizontal", "Flip_Vertical", "Lung_CAD", "Distance", "Delete_Last",
    "Clear_Measurements_On_Active_Frame", "Clear_Measurements_On_All_Frames", "Info", "Copy_to_clipboard",
    "Please_select_an_area_to_copy_to_clipboard", "copying_will_be_done_automatically", "Save_Image",
    "Save_Image_As_Bitmap_File",
    // The tool windows.
    "Navigator", "First_Image", "Previous_Image_Page", "Previous_Image", "Next_Image", "Next_Image_Page", "Last_Image",
    "Movie_navigation", "Play", "Stop", "Scan_forward", "Scan_back", "Loop", "Frames_rate", "fps", "fs",
    "Restore_Defaults", "Preset", "Preset_List_Menu", "W", "Window_Width", "L", "Restore_Default_Preset",
    "Not_Open_Data_Base", "Data_Base", "is_empty", "Current_zoom", "Zoom_List_Menu", "Fixed_Zoom",
    "Restore_Zoom_by_Default", "Reset_Rotations", "Close_Measurement", "Pixels_Value", "Show_monochrome",
    "Show_colored", "Calibration", "Length_of_line", "Make_activate_a_line_with_a_known_distance",
    "Calibrated_line_length", "Refresh_Calibrated_Values", "Optimization", "Auto_leveling", "Size", "Search",
    "Searching", "Next", "String", "is_not_found", "End_of_file", "MPR_View", "Uniform", "Faded", "MPR_Average", "MIP",
    "Depth", "From_slice", "Apply_changes", "Restore_previous", "Undo_last", "Refresh_view", "Front", "Side",
};

}  // namespace
