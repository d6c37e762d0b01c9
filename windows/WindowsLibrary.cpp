// Anchor of the windows library; the windows add their own sources.
