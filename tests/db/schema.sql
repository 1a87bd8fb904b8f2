-- Stand-in for the playout system's track database: the tables and columns
-- the program reads and writes.
CREATE TABLE tracks2 (
  track_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  fn VARCHAR(1024) NOT NULL DEFAULT '',
  valid TINYINT NOT NULL DEFAULT 1,
  lastplayed DATETIME NULL,
  rating INT NOT NULL DEFAULT 0,
  gender INT NOT NULL DEFAULT 0,
  playcount INT NOT NULL DEFAULT 0,
  disablesong INT NOT NULL DEFAULT 0,
  fadein INT NULL,
  cuein INT NULL,
  intro INT NULL,
  hookin INT NULL,
  hookout INT NULL,
  mixstart INT NULL,
  mixpoint INT NULL,
  outro INT NULL,
  fadeout INT NULL,
  cueout INT NULL,
  level DOUBLE NULL,
  gain DOUBLE NULL,
  bpm VARCHAR(16) NULL,
  language VARCHAR(32) NULL,
  KEY fn_idx (fn(255))
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE taginfo (
  track_id INT NOT NULL PRIMARY KEY,
  length INT NULL,
  modified_len DOUBLE NULL,
  modified_tag DOUBLE NULL,
  artist VARCHAR(512) NULL,
  title VARCHAR(512) NULL,
  album VARCHAR(512) NULL,
  genre VARCHAR(255) NULL,
  year VARCHAR(16) NULL,
  comment TEXT NULL,
  bpm VARCHAR(16) NULL,
  replaygain_t VARCHAR(32) NULL,
  replaygain_a VARCHAR(32) NULL,
  airdate DATE NULL,
  price DECIMAL(10,2) NULL,
  cover BLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One of the playout system's track libraries (library_1, library_2, ...).
CREATE TABLE library_1 (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  track_id INT NOT NULL,
  KEY track_idx (track_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Two more libraries: the admin tools find them by name (library_<number>),
-- and name order puts library_10 before library_2.
CREATE TABLE library_2 (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  track_id INT NOT NULL,
  KEY track_idx (track_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE library_10 (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  track_id INT NOT NULL,
  KEY track_idx (track_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
