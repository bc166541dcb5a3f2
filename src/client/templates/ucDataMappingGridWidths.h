#pragma once
// The pixel arithmetic of the Data Mapping page's grid layout: the sequence grid's
// "Processing Sequence" column takes what the other columns leave, and the destination tables
// grid fits its columns into its width, so that neither needs a horizontal scroll bar. Widths
// are the grids' outer widths; the margins leave room for the frame and a vertical scroll bar.
namespace vx::client {

struct TDestTableGridWidths {
    bool fileNameShown = false;
    int fileName = 0;        // the "File Name" column ("File" destinations only)
    int processingRule = 0;  // the "Processing Rule" column
};

class TDataMappingGridWidths {
public:
    // No column is laid out narrower than this, however small the grid is.
    static constexpr int kMinimumWidth = 20;

    // The grid's width less the other shown columns, less 25 while the vertical scroll bar
    // shows and 3 otherwise.
    static int SequenceDescription(int gridWidth, int otherColumns, bool verticalScrollBar);

    // "File": "File Name" gets half of what "Destination Table", "Method" and "Purge" leave
    // (rounded towards zero) and "Processing Rule" the same; other types hide "File Name" and
    // give "Processing Rule" all that is left. While the grid's data set is open, the rule
    // column is 5 pixels narrower with fewer than two rows and 23 narrower otherwise.
    static TDestTableGridWidths DestinationTables(bool fileDestination, int gridWidth, int tableWidth,
                                                  int methodWidth, int purgeWidth, bool open, int rowCount);
};

} // namespace vx::client
